// libFuzzer target: the style-file reader must end on any bytes with at most its two documented
// exceptions, and whatever it read must survive every pixel getter (a write runs them all).

#include "Brelvo3.UI.Style.FileIO.XML.h"
#include "Platform.Gui.Screen.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetScreenPixelsPerInchOverride(96, 96);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TBrelvo3Style standard = BuiltInBrelvo3Style();
    static const TBrelvo3Style critical = DeriveBrelvo3Style(standard, ColorsCritical);
    TBrelvo3Style a = standard, b = standard, c = critical;
    try {
        LoadStyleFromXMLText(std::string(reinterpret_cast<const char*>(data), size), a, b, c);
    } catch (const EXMLReadError&) {
    } catch (const EConvertError&) {
    }
    StyleToXMLText(a, b, c);
    return 0;
}

#pragma once
// The style file: the three styles as XML next to the executable, so a designer can export the
// built-in styles, edit them and see the result at the next start. Lengths are stored as pixel
// values at the resolution of the machine that wrote the file.
//
// Reading: a missing file, a root other than "brelvo3style" or a missing element at any level
// leaves the values unchanged; an unreadable number keeps the old value; an unreadable colour,
// malformed XML or an unreadable file stops the reading (values read so far stay) and writes one
// exception line to the application log. Reading never recurses deeper than the fixed element
// structure, so a hostile file costs time linear in its size.
//
// Lengths are taken as they stand, negative or huge ones included (the pixel getters saturate);
// only non-finite numbers, fractions of a zero reference and unknown enumeration ordinals count
// as unreadable. Renderers limit sizes where they allocate or loop.

#include "Brelvo3.UI.Style.h"
#include "Platform.Exceptions.h"

#include <pugixml.hpp>
#include <string>

BRELVO_DECLARE_EXCEPTION(EXMLReadError, Exception, "Brelvo3.UI.Style.FileIO.XML");

// `folder` (with its trailing separator) followed by "style\Feldrane.xml": the backslash is a
// character of the file name, which lies directly in the folder.
std::string Brelvo3StyleFileName(const std::string& folder);
// The name in the executable's folder.
std::string Brelvo3StyleFileName();

// Colour texts: a colour name where the value has one ("clBlack", "clNone", "clWindow"),
// otherwise "$" and eight uppercase hexadecimal digits. Reading accepts the names (any case),
// "$" or "0x" hexadecimal and decimal numbers; anything else raises EConvertError.
std::string ColorToString(TColor color);
TColor StringToColor(const std::string& text);

// Replaces the file (any old one is deleted first); a failure raises to the caller.
void SaveStyleToXML(const std::string& fileName, const TBrelvo3Style& standard,
                    const TBrelvo3Style& warning, const TBrelvo3Style& critical);
// Reads the file when it exists; never raises (faults are logged as above).
void LoadStyleFromXML(const std::string& fileName, TBrelvo3Style& standard, TBrelvo3Style& warning,
                      TBrelvo3Style& critical);
// The document text of SaveStyleToXML, and the reading of LoadStyleFromXML without the guard:
// raises EXMLReadError for malformed XML and EConvertError for an unreadable colour.
std::string StyleToXMLText(const TBrelvo3Style& standard, const TBrelvo3Style& warning,
                           const TBrelvo3Style& critical);
void LoadStyleFromXMLText(const std::string& text, TBrelvo3Style& standard, TBrelvo3Style& warning,
                          TBrelvo3Style& critical);

// Per record kind: SaveToXMLNode appends an element named `elementName` holding the record's
// values to `parent`; LoadFromXMLNode reads the values present in `element`.
#define BRELVO_STYLE_XML_NODE_PAIR(Record)                                                         \
    void SaveToXMLNode(pugi::xml_node parent, const Record& record, const char* elementName);      \
    void LoadFromXMLNode(pugi::xml_node element, Record& record)
BRELVO_STYLE_XML_NODE_PAIR(TBrelvo3StyleWindow);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoCheckboxDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoProgresssBarDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoWheelDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoWheelDesignTextSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoWheelFontDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoStatusButtonDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoButtonBarDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoMenuBarDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoNewsLabelDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoTableDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoTableHeaderDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoStatisticsOverviewDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoStatisticsHistoryDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoDrivePickerDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoOnAccessDialogDesignSettings);
BRELVO_STYLE_XML_NODE_PAIR(TBrelvoFontDesignSettings);
#undef BRELVO_STYLE_XML_NODE_PAIR

// Start-up, after the frame base: with the switch "save-style" the file is written, then read;
// every fault is swallowed, and a failed write skips the read.
void InitializeBrelvo3UIStyleFileIOXML();
void FinalizeBrelvo3UIStyleFileIOXML();

/*
 * Tests for writing and reading the XML style file. A fixture starts the foundation units, fixes
 * the screen resolution at 96 pixels per inch and builds the standard style plus the warning and
 * critical styles derived from it. Each test then writes or loads the file in the temporary bin
 * folder and checks fields, file text or the application log. Saving writes the three styles in a
 * fixed order with lengths as pixels. Loading turns pixels back into fractions using the
 * resolution, the locale and reference sizes read earlier, keeps old values where a number cannot
 * be read, and stops at a fault with one logged line. The hostile tests call the text reader
 * directly, without the log, and require only the two listed exception types and a style that can
 * still be written.
 */
#include "../foundation/FoundationUnits.h"
#include "Brelvo3.UI.Style.FileIO.XML.h"
#include "Platform.Gui.Screen.h"

#include <QLocale>
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// The three styles as the start-up leaves them, the executable in a temporary folder, the
// foundation units running so faults reach the application log.
class StyleFileTest : public TFoundationUnitsTest {
protected:
    // The resolution override has to be set before the styles are built so that pixel getters give
    // the design values, for example a window width of 880. Warning and critical are derived from
    // the standard style, not built on their own.
    void SetUp() override {
        TFoundationUnitsTest::SetUp();
        StartUnits();
        SetScreenPixelsPerInchOverride(96, 96);
        Standard = BuiltInBrelvo3Style();
        Warning = DeriveBrelvo3Style(Standard, ColorsWarning);
        Critical = DeriveBrelvo3Style(Standard, ColorsCritical);
    }
    // Passing zero clears the resolution override, and the C locale is restored.
    // LengthsFollowTheResolutionAndTheLocale changes both, and the other tests expect 96 pixels
    // per inch and a decimal point.
    void TearDown() override {
        SetScreenPixelsPerInchOverride(0, 0);
        QLocale::setDefault(QLocale::c());
        TFoundationUnitsTest::TearDown();
    }

    // Every test uses the style file under the bin folder of the temporary directory.
    // FileNameKeepsTheBackslashInTheFolder shows the name ends in "style\\Feldrane.xml".
    std::string FileName() const { return Brelvo3StyleFileName(TempDir() + "bin/"); }
    // Returns the whole application log. Tests compare it with an empty string to show that a load
    // reported nothing.
    std::string LogText() const { return ReadFile(GetAppConfigDir() + "Brelvo3.log"); }
    // The file is written atomically before it is read, so the reader never sees a partly written
    // file. Fields the text does not name keep the values set in SetUp.
    void Load(const std::string& xml) {
        WriteFileAtomic(FileName(), xml);
        LoadStyleFromXML(FileName(), Standard, Warning, Critical);
    }
    // Only a standard element is produced, so a Load with this text leaves Warning and Critical as
    // they were derived.
    static std::string Doc(const std::string& standardBody) {
        return "<?xml version=\"1.0\"?><brelvo3style><standard>" + standardBody +
               "</standard></brelvo3style>";
    }

    // The styles the tests read into and write from. A load overwrites only the fields named in
    // the file.
    TBrelvo3Style Standard, Warning, Critical;
};

// The folder argument is kept exactly as given, and a backslash joins "style" to the file name.
// With no argument the folder is the executable's, which here is TempDir() plus "bin/".
TEST_F(StyleFileTest, FileNameKeepsTheBackslashInTheFolder) {
    EXPECT_EQ(Brelvo3StyleFileName("/opt/app/"), "/opt/app/style\\Feldrane.xml");
    EXPECT_EQ(Brelvo3StyleFileName(), TempDir() + "bin/style\\Feldrane.xml");
}

// Saving writes exactly three style children, each holding thirteen records in a fixed order.
// Lengths are written as pixels at 96 dpi, colours as a name or as "$" with eight hex digits, and
// flags as 0 or 1.
TEST_F(StyleFileTest, SavedFileHoldsPixelValuesNamesAndFlags) {
    SaveStyleToXML(FileName(), Standard, Warning, Critical);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(FileName().c_str()));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "brelvo3style");
    const char* styleOrder[] = {"standard", "warning", "critical"};
    int i = 0;
    for (pugi::xml_node style : root.children())
        EXPECT_STREQ(style.name(), styleOrder[i++]);
    // Checking the count after the loop catches a file with fewer than three styles, which the
    // name comparisons alone would pass.
    EXPECT_EQ(i, 3);

    const pugi::xml_node standard = root.child("standard");
    const char* recordOrder[] = {
        "Window",        "Checkbox",           "ProgressBar",       "Wheel",
        "Status",        "ButtonBar",          "MenuBar",           "NewsLabel",
        "Table",         "StatisticsOverview", "StatisticsHistory", "DrivePicker",
        "OnAccessDialog"};
    i = 0;
    for (pugi::xml_node record : standard.children())
        EXPECT_STREQ(record.name(), recordOrder[i++]);
    EXPECT_EQ(i, 13);

    const struct {
        const char* Path;
        const char* Text;
    } cases[] = {
        {"Window/Width", "880"},
        {"Window/Height", "495"},
        {"Window/BackgroundColor", "$00F5F5F0"},
        {"Window/FontName", "Work Sans"},
        {"Status/Height", "44"},
        {"Status/ProgressWidth", "30"},
        {"Status/TextLeftOffset", "4"},
        {"Status/Font/FontColor", "$00545252"},
        {"Wheel/OuterShadowColor", "clBlack"},
        {"Wheel/HoverTextColor", "clWhite"},
        {"Wheel/OuterShadowParallax", "0"},
        {"Wheel/ContinuousClockwise", "1"},
        {"Wheel/OuterShadow", "1"},
        {"Wheel/LevelText/Upper/FontTopLine", "85"},
        {"Wheel/LevelText/Upper/StyleDiameter", "282"},
        {"Wheel/StandardText/Lower/BackgroundColor", "clNone"},
        {"ButtonBar/JumperColor", "clGray"},
        {"ButtonBar/ShadowTransparencyStartColor", "clSilver"},
        {"ButtonBar/ExpandedBarHeight", "161"},
        {"MenuBar/ReplacesSystemWindowTitleBar", "1"},
        {"Table/Header/NumberFont/FontSize", "75"},
        {"StatisticsHistory/DotRadiusX", "4"},
        {"OnAccessDialog/Width", "450"},
    };
    // Each path is looked up below the standard element. A missing element gives an empty text,
    // and the streamed path names the failing case.
    for (const auto& c : cases)
        EXPECT_STREQ(standard.first_element_by_path(c.Path).text().get(), c.Text) << c.Path;
    // Values the file does not carry.
    for (const char* absent :
         {"StyleWidth", "Wheel/StyleWidth", "Wheel/ShowDebugLines", "Wheel/CriticalThreshold",
          "Status/DebugRects", "Status/CheckmarkThreshold", "ButtonBar/DebugRects",
          "ButtonBar/AnimationDuration", "ButtonBar/CloseButtonShape", "MenuBar/NegativeLogo",
          "Table/AllowDefaultCloseAction", "Table/DebugRects", "OnAccessDialog/DebugRects"})
        EXPECT_FALSE(standard.first_element_by_path(absent)) << absent;
    // The critical style is written from its own colours, so its window background differs from
    // the standard's "$00F5F5F0".
    EXPECT_STREQ(
        root.child("critical").first_element_by_path("Window/BackgroundColor").text().get(),
        "$004E4138");
}

// The file is written, then read into styles that differ in every colour and in several lengths.
// Writing those styles again must give the same text, which shows that every field the file
// carries is read back.
TEST_F(StyleFileTest, ReadingBackRestoresTheStoredValues) {
    SaveStyleToXML(FileName(), Standard, Warning, Critical);
    // The text form of the original styles is the reference the read-back styles are compared
    // with.
    const std::string written = StyleToXMLText(Standard, Warning, Critical);
    // Start from values that differ everywhere the file speaks.
    TBrelvo3Style a = DeriveBrelvo3Style(Standard, ColorsCritical);
    TBrelvo3Style b = Standard, c = Standard;
    a.Status.TextLeftOffset = 0.5;
    a.Wheel.OuterProgressWidth = 0.5;
    a.Wheel.LevelText.Lower.FontBottomLine = 0.5;
    a.Table.Header.Height = 0.5;
    a.MenuBar.LeftOffset = 0.5;
    a.Window.FontName = "x";
    LoadStyleFromXML(FileName(), a, b, c);
    EXPECT_EQ(StyleToXMLText(a, b, c), written);

    // As in the resolution test, this offset is a fraction of the status button's pixel width. The
    // stored 4 pixels therefore read back as 4/240, not as the built-in fraction.
    EXPECT_DOUBLE_EQ(a.Status.TextLeftOffset, 4.0 / 240); // the pixel value was not whole
    // These fractions come back exactly equal to the built-in values, so their pixel form converts
    // both ways without loss.
    EXPECT_EQ(a.Status.ProgressWidth, Standard.Status.ProgressWidth);
    EXPECT_EQ(a.Wheel.OuterProgressWidth, Standard.Wheel.OuterProgressWidth);
    EXPECT_EQ(a.Wheel.LevelText.Lower.FontBottomLine,
              Standard.Wheel.LevelText.Lower.FontBottomLine);
    EXPECT_EQ(a.Table.Header.Height, Standard.Table.Header.Height);
    EXPECT_EQ(a.MenuBar.LeftOffset, Standard.MenuBar.LeftOffset);
    EXPECT_EQ(a.Checkbox.Width, Standard.Checkbox.Width);
    EXPECT_EQ(a.Window.FontName, "Work Sans");
    // Colours written as "$00F5F5F0" and "$004E4138" read back as the plain values, and the read
    // into c shows that the critical element went to the third style.
    EXPECT_EQ(a.Window.BackgroundColor, 0xF5F5F0);
    EXPECT_EQ(c.Window.BackgroundColor, 0x4E4138);
    // An empty log shows the round trip raised no fault.
    EXPECT_EQ(LogText(), "");
}

// Only the fields named in the file change. A colour given as hex or as a name is set, while
// sibling colours such as FontFocusedColor keep their built-in values.
TEST_F(StyleFileTest, PresentElementsChangeTheirFieldsOnly) {
    Load(Doc("<Checkbox><Background><FontColor>$00010203</FontColor>"
             "<FontHoveredColor>clRed</FontHoveredColor></Background></Checkbox>"
             "<Wheel><HoverColor>clLime</HoverColor></Wheel>"
             "<StatisticsHistory><Height>180</Height></StatisticsHistory>"
             "<Status><ProgressWidth>wide</ProgressWidth><Width>300</Width>"
             "<StatusTickCount>x7</StatusTickCount><HoverMode>9</HoverMode>"
             "<FocusMode>3</FocusMode></Status>"
             "<MenuBar><ReplacesSystemWindowTitleBar>true</ReplacesSystemWindowTitleBar>"
             "</MenuBar>"));
    const TBrelvo3Style builtIn = BuiltInBrelvo3Style();
    EXPECT_EQ(Standard.Checkbox.Background.FontColor, 0x010203);
    EXPECT_EQ(Standard.Checkbox.Background.FontHoveredColor, clRed);
    EXPECT_EQ(Standard.Checkbox.Background.FontFocusedColor, 0xB1B0AA);
    EXPECT_EQ(Standard.Checkbox.EnabledState.FontColor, 0xF5F5F0);
    EXPECT_EQ(Standard.Wheel.HoverColor, 0x00FF00);
    EXPECT_EQ(Standard.Wheel.FocusColor, 0xFFC800);
    // Lengths become fractions of the window: 180 pixels over the window height of 495 pixels at
    // 96 dpi.
    EXPECT_DOUBLE_EQ(Standard.StatisticsHistory.Height, 180.0 / 495);
    // Unreadable numbers and unknown ordinals keep the old values; "true" is not "1".
    EXPECT_EQ(Standard.Status.ProgressWidth, builtIn.Status.ProgressWidth);
    // Width 300 sits next to the unreadable "wide" in the same record and is still read, as 300 of
    // the 880-pixel window width. A bad number therefore does not stop its record.
    EXPECT_DOUBLE_EQ(Standard.Status.Width, 300.0 / 880);
    // "x7" is not a number, so the count keeps its built-in 3.
    EXPECT_EQ(Standard.Status.StatusTickCount, 3);
    // Ordinal 9 is outside the known modes, so the built-in text-colour mode stays.
    EXPECT_EQ(Standard.Status.HoverMode, sbfhmTextColor);
    EXPECT_EQ(Standard.Status.FocusMode, sbfhmColoredBackground);
    EXPECT_FALSE(Standard.MenuBar.ReplacesSystemWindowTitleBar);
    // Only "standard" was in the file.
    EXPECT_EQ(Warning.Window.BackgroundColor, 0x807A78);
    EXPECT_EQ(Critical.Checkbox.Background.FontColor, 0x4E4138);
    EXPECT_EQ(LogText(), "");
}

// At 192 by 144 dpi, file pixels are scaled by 96 over the resolution before they become
// fractions. The German locale makes "12,5" read as 12.5, giving a font size of 12.5 × 96/192 =
// 6.25.
TEST_F(StyleFileTest, LengthsFollowTheResolutionAndTheLocale) {
    SetScreenPixelsPerInchOverride(192, 144);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Load(Doc("<Window><Width>1760</Width><Height>990</Height></Window>"
             "<Checkbox><Width>400</Width><Height>21</Height></Checkbox>"
             "<Wheel><Diameter>564</Diameter><OuterProgressWidth>30</OuterProgressWidth>"
             "<LevelText><Upper><StyleDiameter>100</StyleDiameter>"
             "<FontTopLine>15</FontTopLine></Upper></LevelText></Wheel>"
             "<Status><Height>66</Height><WheelWidth>33</WheelWidth>"
             "<TextLeftOffset>9</TextLeftOffset></Status>"
             "<MenuBar><Font><FontSize>12,5</FontSize></Font>"
             "<LogoTopOffset>1.5</LogoTopOffset></MenuBar>"));
    // Absolute lengths and width fractions by the horizontal resolution, heights by the
    // vertical one.
    EXPECT_DOUBLE_EQ(Standard.Window.Width, 880);
    // The window height is an absolute length, so it too is scaled horizontally: 990 × 96/192 =
    // 495.
    EXPECT_DOUBLE_EQ(Standard.Window.Height, 495);
    // 400 × 96/192 = 200 pixels, over the window width of 880.
    EXPECT_DOUBLE_EQ(Standard.Checkbox.Width, 200.0 / 880);
    // A height uses the vertical resolution: 21 × 96/144 = 14 pixels, over the window height of
    // 495.
    EXPECT_DOUBLE_EQ(Standard.Checkbox.Height, 14.0 / 495);
    // The diameter is absolute and horizontal: 564 × 96/192 = 282.
    EXPECT_DOUBLE_EQ(Standard.Wheel.Diameter, 282);
    // Diameter fractions of the diameter already read, by the vertical resolution.
    EXPECT_DOUBLE_EQ(Standard.Wheel.OuterProgressWidth, 30.0 / 282 / 1.5);
    // 30 × 96/144 = 20 pixels, divided by the 282-pixel diameter, which is 30/282/1.5. FontTopLine
    // works the same way against the StyleDiameter of 100 read just before it in Upper.
    EXPECT_DOUBLE_EQ(Standard.Wheel.LevelText.Upper.FontTopLine, 15.0 / 100 / 1.5);
    // Button fractions of the button's pixel size computed from the height already read.
    EXPECT_EQ(Standard.Status.HeightPixels(), 66);
    // The status height 66 scales to 44 at 96 dpi, and HeightPixels at 144 dpi gives 66 again.
    // WheelWidth 33 is taken unscaled against those 66 pixels, which gives 0.5.
    EXPECT_DOUBLE_EQ(Standard.Status.WheelWidth, 0.5);
    // TextLeftOffset is likewise 9 unscaled pixels over the button's pixel width at the current
    // resolution.
    EXPECT_DOUBLE_EQ(Standard.Status.TextLeftOffset, 9.0 / Standard.Status.WidthPixels());
    // The locale's decimal comma; the point is a group separator there, not a decimal.
    EXPECT_DOUBLE_EQ(Standard.MenuBar.Font.FontSize, 6.25);
    // Only inequality is checked: under this locale "1.5" must not be read as one and a half
    // pixels.
    EXPECT_NE(Standard.MenuBar.LogoTopOffset, 1.5 / 495 / 1.5);
}

// A reference of zero is taken as it stands, but fractions of it cannot be formed, so
// OuterProgressWidth and Status ProgressWidth keep their built-in values. "inf" and a count beyond
// the int range also leave their fields unchanged.
TEST_F(StyleFileTest, ZeroReferencesAndWildNumbersKeepTheOldValues) {
    Load(Doc("<Wheel><Diameter>0</Diameter><OuterProgressWidth>25</OuterProgressWidth>"
             "<TickWidth>inf</TickWidth><TickCount>99999999999</TickCount></Wheel>"
             "<Status><Height>0</Height><ProgressWidth>30</ProgressWidth></Status>"));
    const TBrelvo3Style builtIn = BuiltInBrelvo3Style();
    EXPECT_EQ(Standard.Wheel.Diameter, 0);
    EXPECT_EQ(Standard.Wheel.OuterProgressWidth, builtIn.Wheel.OuterProgressWidth);
    EXPECT_EQ(Standard.Wheel.TickWidth, builtIn.Wheel.TickWidth);
    EXPECT_EQ(Standard.Wheel.TickCount, 36);
    EXPECT_EQ(Standard.Status.Height, 0);
    EXPECT_EQ(Standard.Status.ProgressWidth, builtIn.Status.ProgressWidth);
}

TEST_F(StyleFileTest, FaultsStopTheReadingAndLogOneLine) {
    // The message part every logged fault must end with; it names the full path of the style file.
    const std::string context = "Unable to log style from XML file \"" + FileName() + "\".";
    const struct {
        const char* Name;
        std::string Xml;
        bool Logged;
    } cases[] = {
        {"unknown colour",
         Doc("<Window><Width>800</Width><FontColor>pink</FontColor>"
             "<FontName>Other</FontName></Window>"),
         true},
        {"malformed", "<brelvo3style><standard><Window><Width>800</Width>", true},
        {"other root",
         "<brelvo3style2><standard><Window><Width>800</Width></Window></standard>"
         "</brelvo3style2>",
         false},
    };
    // Each case starts again from the built-in standard style and an empty log, so only that
    // case's load is checked.
    for (const auto& c : cases) {
        Standard = BuiltInBrelvo3Style();
        DeleteFile(GetAppConfigDir() + "Brelvo3.log");
        Load(c.Xml);
        const std::string log = LogText();
        if (c.Logged) {
            // One LogException: the debug line, then one dated exception line.
            const std::string dated = "] [!] ";
            // The dated marker is searched for from both ends, and the two positions match only
            // when there is exactly one exception line.
            const size_t at = log.find(dated);
            ASSERT_NE(at, std::string::npos) << c.Name << ": " << log;
            EXPECT_EQ(at, log.rfind(dated)) << c.Name << ": " << log;
            // The exception line must carry the context message after ": " and end in CRLF.
            EXPECT_NE(log.find(": " + context + "\r\n", at), std::string::npos) << log;
        } else {
            EXPECT_EQ(log, "") << c.Name;
        }
        // FontName follows the bad colour and is never read, so it keeps "Work Sans". FontColor
        // keeps its built-in value in every case, including the other root, which is ignored
        // without a log line.
        EXPECT_EQ(Standard.Window.FontName, "Work Sans") << c.Name;
        EXPECT_EQ(Standard.Window.FontColor, 0x545252) << c.Name;
    }
    // The values read before the bad colour stay.
    Standard = BuiltInBrelvo3Style();
    // The Width of 800 read before "pink" stays set, so a fault stops the reading without undoing
    // earlier fields.
    Load(cases[0].Xml);
    EXPECT_DOUBLE_EQ(Standard.Window.Width, 800);

    // A missing file changes nothing and says nothing.
    DeleteFile(GetAppConfigDir() + "Brelvo3.log");
    DeleteFile(FileName());
    Standard.Window.Width = 1;
    // With the file deleted, the width of 1 survives and the log stays empty.
    LoadStyleFromXML(FileName(), Standard, Warning, Critical);
    EXPECT_EQ(Standard.Window.Width, 1);
    EXPECT_EQ(LogText(), "");
}

// Known colours are written by name and others as "$" with eight hex digits, and both forms read
// back to the same colour.
TEST(StyleColorTextTest, NamesAndNumbersBothWays) {
    const struct {
        TColor Color;
        const char* Text;
    } written[] = {{clBlack, "clBlack"},
                   {clWhite, "clWhite"},
                   {0xC0C0C0, "clSilver"},
                   {0x808080, "clGray"},
                   {clNone, "clNone"},
                   {clWindow, "clWindow"},
                   {0xF5F5F0, "$00F5F5F0"},
                   {0x2300FF, "$002300FF"},
                   {static_cast<TColor>(0x90000000), "$90000000"}};
    for (const auto& c : written) {
        EXPECT_EQ(ColorToString(c.Color), c.Text);
        // Each written text has to read back to the colour it came from.
        EXPECT_EQ(StringToColor(c.Text), c.Color) << c.Text;
    }
    const struct {
        const char* Text;
        TColor Color;
    } read[] = {{"clltgray", 0xC0C0C0}, {"CLRED", clRed}, {"255", 0xFF},     {"$ff", 0xFF},
                {"0x10", 0x10},         {"-1", -1},       {"$FFFFFFFF", -1}, {" 12 ", 12}};
    // Reading also accepts names in any case, decimal, "$" and "0x" hex, negative values and
    // surrounding spaces. "$FFFFFFFF" and "-1" both give -1, so eight hex digits wrap into the
    // signed range.
    for (const auto& c : read)
        EXPECT_EQ(StringToColor(c.Text), c.Color) << c.Text;
    // Empty text, an unknown name, a bare prefix, more than 32 bits, a trailing unit, an empty
    // "0x" and 2 to the power 32 all throw EConvertError.
    for (const char* bad : {"", "pink", "$", "$1FFFFFFFF", "12px", "0x", "4294967296"})
        EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
}

// Start-up reads an existing file into the global Brelvo3Style. With "-save-style" it writes the
// current styles first, so the following read returns them unchanged.
TEST_F(StyleFileTest, StartUpWritesWithTheSwitchThenReads) {
    // Without the switch only an existing file is read.
    Load(Doc("<Window><FontName>Read</FontName></Window>"));
    Brelvo3Style = BuiltInBrelvo3Style();
    // No switch is set here, so this start-up only reads the file that Load wrote.
    InitializeBrelvo3UIStyleFileIOXML();
    EXPECT_EQ(Brelvo3Style.Window.FontName, "Read");

    // With it, the current styles replace the file first.
    SetCommandLine(std::vector<std::string>{"-save-style"});
    Brelvo3Style = BuiltInBrelvo3Style();
    Brelvo3Style.Window.FontName = "Exported";
    InitializeBrelvo3UIStyleFileIOXML();
    std::string text;
    ASSERT_TRUE(ReadFileToString(FileName(), text));
    EXPECT_NE(text.find("<FontName>Exported</FontName>"), std::string::npos);

    // A failed write is not reported (a folder stands where the file would go).
    ASSERT_TRUE(DeleteFile(FileName()));
    ASSERT_TRUE(ForceDirectories(FileName()));
    Brelvo3Style.Window.FontName = "Unchanged";
    InitializeBrelvo3UIStyleFileIOXML();
    // The write fails because a folder has the file's name, and the read finds no file, so the
    // field keeps "Unchanged" and nothing is logged.
    EXPECT_EQ(Brelvo3Style.Window.FontName, "Unchanged");
    EXPECT_TRUE(DirectoryExists(FileName()));
    EXPECT_EQ(LogText(), "");
    // The global style is reset after finalizing so later tests see the built-in values.
    FinalizeBrelvo3UIStyleFileIOXML();
    Brelvo3Style = BuiltInBrelvo3Style();
}

} // namespace

namespace {

// Reads a hostile text the way the start-up does, without the log: at most the two documented
// exceptions, and the result survives a write (which runs every pixel getter).
void ReadHostile(const std::string& text, TBrelvo3Style& standard) {
    // Warning and critical start as copies, so all three styles are valid before the read.
    TBrelvo3Style warning = standard, critical = standard;
    try {
        LoadStyleFromXMLText(text, standard, warning, critical);
    } catch (const EXMLReadError&) {
    } catch (const EConvertError&) {
    }
    // A non-empty text shows that writing, and so every pixel conversion, copes with whatever the
    // read left behind.
    EXPECT_FALSE(StyleToXMLText(standard, warning, critical).empty());
}

TEST(StyleFileHostileTest, DeepNestingHugeTextsAndWildNumbers) {
    SetScreenPixelsPerInchOverride(96, 96);
    TBrelvo3Style style = BuiltInBrelvo3Style();
    // 200000 nested elements inside FontName test how deeply the parser can nest, first unclosed
    // and then closed.
    std::string deep = "<brelvo3style><standard><Window><FontName>";
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    ReadHostile(deep, style); // unclosed: malformed
    for (int i = 0; i < 200000; ++i)
        deep += "</a>";
    deep += "</FontName></Window></standard></brelvo3style>";
    ReadHostile(deep, style);
    // The nested elements carry no direct text, so FontName becomes empty.
    EXPECT_EQ(style.Window.FontName, "");

    // A 16 MiB string is used both as an attribute and as element text.
    const std::string huge(16 << 20, 'x');
    ReadHostile("<brelvo3style><standard><Window a=\"" + huge + "\"><FontName>" + huge +
                    "</FontName></Window></standard></brelvo3style>",
                style);
    // The whole text is kept as the font name, with nothing cut off.
    EXPECT_EQ(style.Window.FontName.size(), huge.size());

    style = BuiltInBrelvo3Style();
    ReadHostile("<brelvo3style><standard><Wheel><Diameter>-1e300</Diameter>"
                "<TickWidth>nan</TickWidth><OuterShadow>-1</OuterShadow></Wheel>"
                "<Status><Height>1e-320</Height><ProgressWidth>5</ProgressWidth></Status>"
                "</standard></brelvo3style>",
                style);
    // Diameter is stored as -1e300, and its pixel getter clamps to -MaxStylePixels.
    EXPECT_EQ(style.Wheel.Diameter, -1e300); // taken as it stands; getters saturate
    EXPECT_EQ(style.Wheel.DiameterPixels(), -MaxStylePixels);
    // "nan" leaves TickWidth at 3, and -1 is not a shadow ordinal, so the silhouette mode stays.
    EXPECT_EQ(style.Wheel.TickWidth, 3);
    EXPECT_EQ(style.Wheel.OuterShadow, wsmSilhouette);
    // Height 1e-320 gives 0 pixels, so ProgressWidth, a fraction of it, keeps its built-in value.
    EXPECT_EQ(style.Status.HeightPixels(), 0);
    EXPECT_EQ(style.Status.ProgressWidth, BuiltInBrelvo3Style().Status.ProgressWidth);
    SetScreenPixelsPerInchOverride(0, 0);
}

// Files the fuzz target found or that were crafted against the reader.
TEST(StyleFileHostileTest, RegressionFilesReadSafely) {
    SetScreenPixelsPerInchOverride(96, 96);
    int count = 0;
    // Each file in the style test-data folder is read into a fresh built-in style.
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("style"))) {
        TBrelvo3Style style = BuiltInBrelvo3Style();
        ReadHostile(ReadTestData("style/" + entry.path().filename().string()), style);
        ++count;
    }
    // The count fails the test if the folder is empty, since the loop would then check nothing.
    EXPECT_GT(count, 0);
    SetScreenPixelsPerInchOverride(0, 0);
}

} // namespace

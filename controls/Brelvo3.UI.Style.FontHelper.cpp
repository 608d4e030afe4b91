/*
 * Registers the font faces listed in the entry names with Qt's font database and keeps the names,
 * the registered faces and Qt's ids in one heap-held state. Initialize first tears down any
 * earlier state, so a repeated call registers afresh. The getters return empty lists while no
 * state exists. Finalize removes the faces from Qt before dropping the state.
 */
#include "Brelvo3.UI.Style.FontHelper.h"

#include "Platform.Files.h"
#include "Platform.Gui.Resources.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <memory>

namespace {

struct TFontUnitState {
    std::vector<std::string> EntryNames;
    std::vector<TBrelvo3RegisteredFont> Fonts;
    std::vector<int> FontIds; // Qt's ids, to remove the faces again at shut-down
};

std::unique_ptr<TFontUnitState> GState;

// Qt's font database exists only with a GUI application; without one nothing is registered.
bool HasFontDatabase() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// fromFile is set as soon as the file exists, even if opening it then fails and the face is
// skipped. A name with a dot that is not a file returns empty without trying the resources, and a
// resource lookup that throws also yields empty data.
QByteArray ReadFace(const std::string& entryName, bool& fromFile) {
    fromFile = FileExists(entryName);
    if (fromFile) {
        QFile file(QString::fromStdString(entryName));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    if (entryName.find('.') != std::string::npos)
        return {};
    try {
        return LoadResourceData("RCDATA", entryName);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

const std::vector<std::string>& Brelvo3FontEntryNames() {
    static const std::vector<std::string> none;
    return GState ? GState->EntryNames : none;
}

const std::vector<TBrelvo3RegisteredFont>& Brelvo3RegisteredFonts() {
    static const std::vector<TBrelvo3RegisteredFont> none;
    return GState ? GState->Fonts : none;
}

void InitializeBrelvo3UIStyleFontHelper() {
    FinalizeBrelvo3UIStyleFontHelper();
    GState = std::make_unique<TFontUnitState>();
    GState->EntryNames = {"WORKSANS-SEMIBOLD", "WORKSANS-THIN", "WORKSANS-REGULAR",
                          "WORKSANS-EXTRALIGHT"};
    // The entry names are kept even without a GUI application, so Brelvo3FontEntryNames lists them
    // while Brelvo3RegisteredFonts stays empty.
    if (!HasFontDatabase())
        return;
    for (const std::string& entry : GState->EntryNames) {
        bool fromFile = false;
        const QByteArray data = ReadFace(entry, fromFile);
        if (data.isEmpty())
            continue;
        // A negative id means Qt rejected the data. Fonts and FontIds grow together, so a face's
        // id sits at the same index.
        const int id = QFontDatabase::addApplicationFontFromData(data);
        if (id < 0)
            continue;
        TBrelvo3RegisteredFont font{entry, {}, fromFile};
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            font.Families.push_back(family.toStdString());
        GState->Fonts.push_back(std::move(font));
        GState->FontIds.push_back(id);
    }
}

void FinalizeBrelvo3UIStyleFontHelper() {
    if (!GState)
        return;
    if (HasFontDatabase())
        for (int id : GState->FontIds)
            QFontDatabase::removeApplicationFont(id);
    GState.reset();
}

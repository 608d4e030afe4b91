/*
 * Gives the end-to-end fixture its helpers for driving the running program through Qt's event
 * loop. The waits poll the controller in 5 ms steps, so the window keeps handling events, and stop
 * after 60 seconds. The click helpers first lay the table out, then take an action's or entry's
 * rectangle from the renderer and click it. Renderer coordinates are scaled to widget pixels
 * before the click.
 */
#include "ProgramTestSupport.h"

#include <QKeyEvent>
#include <chrono>
#include <dirent.h>

// Collects only regular files, in the order readdir returns them; a folder that cannot be opened
// gives an empty list.
std::vector<std::string> TProgramTest::ListFiles(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_type == DT_REG)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

void TProgramTest::WaitForAnswers() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A timeout records no failure, so the caller's own assertions see whatever state was reached.
    // The last processEvents delivers what the final look-up posted.
    while (HelmvaneController()->LookupsUnderWay() && std::chrono::steady_clock::now() < deadline)
        QTest::qWait(5);
    QApplication::processEvents();
}

void TProgramTest::WaitForAccounts() {
    // The controller comes to life with the accounts read and their cache files queued.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends once the controller exists, or at the deadline.
    while (!ExistingHelmvaneController() && std::chrono::steady_clock::now() < deadline)
        QTest::qWait(5);
}

void TProgramTest::WaitForCachedAnswers() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The controller is fetched once, before the loop; when none exists yet, the wait ends at
    // once.
    for (const TBrelvo3HelmvaneController* controller = ExistingHelmvaneController();
         controller && controller->CachedAnswersUnderWay() &&
         std::chrono::steady_clock::now() < deadline;)
        QTest::qWait(5);
    QApplication::processEvents();
}

namespace {

// Lays the table out for its current size, as a paint would.
TBrelvo3TableBitmapCreator& LaidOut(TBrelvo3Table& table) {
    table.AssignRuntimeProperties();
    // The renderer's ActionRects and EntryRects are read after this layout, so they match the
    // table's current size.
    TBrelvo3TableBitmapCreator& renderer = table.Renderer();
    renderer.GetControlHeight();
    return renderer;
}

QPoint WidgetPoint(const TBrelvo3Table& table, int32_t x, int32_t y) {
    // Renderer coordinates are divided by the scale: with a scale of 2, a centre at (200, 40)
    // becomes widget point (100, 20).
    return QPoint(static_cast<int>(x / table.RendererScale()),
                  static_cast<int>(y / table.RendererScale()));
}

} // namespace

void TProgramTest::ClickAction(TBrelvo3Table& table, const std::string& caption,
                               bool waitForAnswers) {
    TBrelvo3TableBitmapCreator& renderer = LaidOut(table);
    const auto& actions = table.Header().Actions();
    // An action's index is also its index into ActionRects; the first action whose caption matches
    // is the one clicked.
    for (qsizetype k = 0; k < actions.size(); ++k) {
        if (!actions[k] || actions[k]->text().toStdString() != caption)
            continue;
        ASSERT_TRUE(actions[k]->isVisible()) << caption;
        ASSERT_LT(static_cast<size_t>(k), renderer.ActionRects.size());
        const TRect& r = renderer.ActionRects[k];
        QTest::mouseClick(&table, Qt::LeftButton, Qt::NoModifier,
                          WidgetPoint(table, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
        QApplication::processEvents();
        if (waitForAnswers)
            WaitForAnswers();
        return;
    }
    // Reached only when no action bears this caption.
    FAIL() << "no action " << caption;
}

void TProgramTest::ClickEntry(TBrelvo3Table& table, int32_t category, int32_t entry,
                              int32_t column) {
    TBrelvo3TableBitmapCreator& renderer = LaidOut(table);
    ASSERT_LT(static_cast<size_t>(category), renderer.EntryRects.size());
    ASSERT_LT(static_cast<size_t>(entry), renderer.EntryRects[category].size());
    const TRect& row = renderer.EntryRects[category][entry];
    const TBrelvo3TableColumnHeader* header = table.Headers().GetHeader(column);
    QTest::mouseClick(&table, Qt::LeftButton, Qt::NoModifier,
                      WidgetPoint(table, header->Left + 4, (row.Top + row.Bottom) / 2));
    QApplication::processEvents();
}

void TProgramTest::PressEscape() const {
    Press(Qt::Key_Escape);
}

void TProgramTest::Press(Qt::Key key) const {
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : Window.get();
    QTest::keyClick(receiver, key);
    QApplication::processEvents();
}

void TProgramTest::Activate() const {
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
    // EXPECT lets the test go on when activation times out.
    EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
}

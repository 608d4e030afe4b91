#pragma once
// The status buttons stacked at the top right of the window, and the panel that stacks them.
//
// The window owns the panel (CreateWithDesignSettings hands it over as a unique_ptr) and moves it
// from screen to screen by re-parenting: its Qt parent only places it. The panel's buttons are its
// Qt children and live as long as it does; buttons are never removed.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.StatusButton.Consts.h"
#include "Brelvo3.UI.Controls.StatusButton.Graphics.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBrelvo3StatusButton : public TCustomBrelvoBGRAControl {
    Q_OBJECT

public:
    static const TCustomBrelvoBGRAControlClass& Class();

    // A button on `owner` (its parent) with a copy of the design record.
    TBrelvo3StatusButton(QWidget* owner, const TBrelvoStatusButtonDesignSettings& settings);

    const TBrelvoStatusButtonDesignSettings& DesignSettings() const { return FDesignSettings; }
    void SetDesignSettings(const TBrelvoStatusButtonDesignSettings& value);
    double Progress() const { return FRuntimeSettings.Progress; }
    void SetProgress(double value);
    const std::string& StatusTitle() const { return FRuntimeSettings.StatusTitle; }
    void SetStatusTitle(const std::string& value);
    const std::string& Subtitle() const { return FRuntimeSettings.Subtitle; }
    void SetSubtitle(const std::string& value);
    // Whether everything the button counts is known; only then may it show the check mark.
    bool AllKnown() const { return FRuntimeSettings.AllKnown; }
    void SetAllKnown(bool value);

    // Size from the design settings; the panel's top alignment then decides the position.
    void RealignSize();
    void AssignRuntimeProperties() override;

    // Raised by a mouse click; the button has no action of its own (Return and Space do nothing).
    std::function<void(TBrelvo3StatusButton*)> OnClick;

protected:
    // Without a tooltip of its own, a button whose texts do not show whole has them as its
    // tooltip.
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TBrelvo3StatusButtonBitmapCreator& Renderer() const;
    void Changed();

    TBrelvoStatusButtonDesignSettings FDesignSettings;
    TBrelvoStatusButtonRuntimeSettings FRuntimeSettings;
    bool FPressed = false;
};

class TBrelvo3StatusButtonPanel : public QWidget {
    Q_OBJECT

public:
    // A panel on `owner` with a copy of the design record, placed at once.
    static std::unique_ptr<TBrelvo3StatusButtonPanel>
    CreateWithDesignSettings(QWidget* owner, const TBrelvoStatusButtonDesignSettings& settings);
    ~TBrelvo3StatusButtonPanel() override;

    // A new button with `title`, stacked below the others.
    TBrelvo3StatusButton* AddButton(const std::string& title);
    // Flush with the parent's right edge at the design's top offset; follows the parent's width.
    void Place();
    // Stacks the buttons from the top in the order they were added, each as wide as the panel
    // (alignment also runs on its own when sizes change).
    void Realign();

    const TBrelvoStatusButtonDesignSettings& DesignSettings() const { return FDesignSettings; }
    int ButtonCount() const { return static_cast<int>(FButtons.size()); }
    TBrelvo3StatusButton* Button(int index) const { return FButtons.at(index); }
    // The tab order position the panel asked for when its last button was added.
    int TabOrder() const { return FTabOrder; }

protected:
    TBrelvo3StatusButtonPanel(QWidget* owner, const TBrelvoStatusButtonDesignSettings& settings);
    void paintEvent(QPaintEvent* event) override;

private:
    TBrelvoStatusButtonDesignSettings FDesignSettings;
    // Not owning: the buttons are the panel's Qt children.
    std::vector<QPointer<TBrelvo3StatusButton>> FButtons;
    int FTabOrder = 0;
};

#pragma once
// A custom-drawn text block: a one-band header over a word-wrapped body. Its size comes from its
// parent's layout, not from the design settings.

#include "Brelvo3.UI.Controls.Base.h"
#include "Brelvo3.UI.Controls.NewsLabel.Consts.h"
#include "Brelvo3.UI.Controls.NewsLabel.Graphics.h"

#include <string>

class TBrelvo3NewsLabel : public TCustomBrelvoBGRAControl {
    Q_OBJECT

public:
    static const TCustomBrelvoBGRAControlClass& Class();

    explicit TBrelvo3NewsLabel(QWidget* owner = nullptr);

    const TBrelvoNewsLabelDesignSettings& DesignSettings() const { return FDesignSettings; }
    void SetDesignSettings(const TBrelvoNewsLabelDesignSettings& value);
    const std::string& HeaderText() const { return FRuntimeSettings.HeaderText; }
    // Setting a text always redraws, also when it is unchanged.
    void SetHeaderText(const std::string& value);
    const std::string& BodyText() const { return FRuntimeSettings.BodyText; }
    void SetBodyText(const std::string& value);

    void AssignRuntimeProperties() override;

private:
    TBrelvo3NewsLabelBitmapCreator& Renderer() const;
    void Changed();

    TBrelvoNewsLabelDesignSettings FDesignSettings;
    TBrelvoNewsLabelRuntimeSettings FRuntimeSettings;
};

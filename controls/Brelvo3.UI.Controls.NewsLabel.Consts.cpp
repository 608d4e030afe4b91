#include "Brelvo3.UI.Controls.NewsLabel.Consts.h"

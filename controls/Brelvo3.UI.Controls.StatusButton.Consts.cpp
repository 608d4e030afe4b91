#include "Brelvo3.UI.Controls.StatusButton.Consts.h"

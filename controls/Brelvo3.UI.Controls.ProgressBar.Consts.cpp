#include "Brelvo3.UI.Controls.ProgressBar.Consts.h"

#include "Brelvo3.UI.Controls.ButtonBar.Consts.h"

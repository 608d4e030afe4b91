#include "Brelvo3.UI.Controls.MenuBar.Consts.h"

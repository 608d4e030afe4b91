#include "Brelvo3.UI.Controls.Checkbox.Consts.h"

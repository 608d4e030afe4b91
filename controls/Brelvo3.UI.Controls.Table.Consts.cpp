#include "Brelvo3.UI.Controls.Table.Consts.h"

// Placeholder until the window's views land.
#include "platform/form.h"

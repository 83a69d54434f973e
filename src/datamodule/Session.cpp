#include "datamodule/Session.h"

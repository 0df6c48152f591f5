// Boost.JSON is compiled header-only, in this one translation unit.
#include <boost/json/src.hpp>

#include "platform/json.h"

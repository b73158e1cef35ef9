// The class library's core unit: objects, components, text lists and threads.
#pragma once

#include "platform/Component.h"
#include "platform/StringList.h"
#include "platform/Thread.h"

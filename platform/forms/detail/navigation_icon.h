#pragma once

#include "platform/forms/navigation.h"

#include <QIcon>

namespace pubs::forms::detail {

// The arrow of a navigation button, drawn at whatever size and scale the button asks for:
// |◀ ◀ ▶ ▶|, in the palette's button text colour (its disabled colour when disabled).
QIcon navigationIcon(Navigation to);

}  // namespace pubs::forms::detail

#pragma once

#include <string_view>

#include "platform/locale.h"

namespace vintrel::platform {

/// The order and separators that strftime-style formats such as "%d.%m.%Y"
/// and "%H:%M:%S" write; the C locale's where a format names no order.
/// POSIX only: other systems state their conventions in their own terms.
DateConventions ConventionsFromFormats(std::string_view dateFormat, std::string_view timeFormat);

}  // namespace vintrel::platform

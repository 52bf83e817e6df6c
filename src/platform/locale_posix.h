#pragma once

#include <string_view>

#include "platform/locale.h"

namespace vintrel::platform {

/// The picture that a strftime-style format such as "%d.%m.%Y" or
/// "%H時%M分%S秒" writes with; %r stands for `ampmFormat` (or "%I:%M:%S %p").
/// POSIX only: other systems state their pictures in their own terms.
Picture PictureFromFormat(std::string_view format, std::string_view ampmFormat = {});

/// The pictures, order and separators of a locale with these formats; the C
/// locale's order and separators where a format names none.
DateConventions ConventionsFromFormats(std::string_view dateFormat, std::string_view timeFormat,
                                       std::string_view ampmFormat = {});

}  // namespace vintrel::platform

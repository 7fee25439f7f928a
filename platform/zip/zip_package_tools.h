#pragma once
// The session package's tools on libzip and nettle.
#include "platform/services/package_files.h"

namespace keldrim {

PackageTools ZipPackageTools();

}  // namespace keldrim

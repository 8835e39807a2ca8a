// The name of a new output file while it is written, on every platform; used by the
// platform layer alone.
#pragma once

#include <string>

namespace tovrin {

// A name in the output's folder that nothing else is likely to use, of fixed length
// whatever the output's own: ".tovrin-XXXXXX". `process_id` seeds the sequence the
// first time, so that two processes starting together take different names.
std::string temporary_name(unsigned long long process_id);

}  // namespace tovrin

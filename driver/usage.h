// The texts of floppack --help.
#pragma once

extern const char FloppackUsage[];

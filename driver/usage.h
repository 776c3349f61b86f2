// The texts of --help: each planner's own opening and example around the parameters, settings and
// exit statuses that floppack and its companion planners share.
#pragma once

extern const char FloppackUsageHead[];
extern const char FloppackUsageExample[];

// Writes head, the shared part and example to standard output.
void WritePlannerUsage(const char* head, const char* example);

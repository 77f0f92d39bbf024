#pragma once
// Number of logical processors the calling process may run on.

// The count the system reports (the processors of the affinity mask, else
// those online); 0 when unavailable. An override set for tests wins.
unsigned int VtnGetProcessorCount();

// Makes VtnGetProcessorCount report n; a negative n restores the system's
// count. For tests that need a given machine size.
void VtnSetProcessorCountOverride(long n);

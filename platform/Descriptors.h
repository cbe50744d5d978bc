// The standard descriptors at the program's start.
#pragma once

// Opens each of the standard input, output and error that the program was started without (as
// with 2>&-) on /dev/null, so that no later file, socket or display connection takes its number
// and a line meant for the terminal never goes into it. Called first of all, before anything
// opens a file.
void OpenClosedStandardDescriptors();

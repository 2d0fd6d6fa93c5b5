#pragma once

// Extractions side by side: which movies must be extracted one after the
// other, and how many extractions the machine runs at once. The command
// line's --jobs and the window's batches both follow these, so that any
// number of workers gives the files and names of one.

#include <cstddef>
#include <string>
#include <vector>

// The movies in groups that must be extracted one after the other: each
// group holds, in input order, the indexes of the movies whose sounds take
// names of one pattern (the same file name without extension, in the same
// folder as the file system knows it: outputFolder, or the movie's own when
// it is empty); groups are in the order of their first movie. Within a group
// the numbers each movie takes then never depend on which worker ran first.
std::vector<std::vector<size_t>> GroupBySoundNames(const std::vector<std::string>& movies,
                                                   const std::string& outputFolder);

// The number of cores this process may run on (at least 1).
size_t UsableCores();

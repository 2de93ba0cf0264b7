#pragma once
// FIFOs and device nodes standing where a writer wants to put a file, for the table tests of
// the writers that must never replace them. Everything is made inside the test's own folder:
// the device node is a fresh node with the numbers of the null device, never one of the
// system's.
#include <string>
#include <vector>

namespace vtrtest {

enum class SpecialFileKind { kFifo, kDevice, kLinkToFifo, kLinkToDevice };

struct SpecialFileCase
{
  SpecialFileKind kind;
  const char* name;  // for the test's trace
};

// The four cases: a FIFO at the name, a device node at the name, a link to a FIFO, a link to a
// device node.
const std::vector<SpecialFileCase>& SpecialFileCases();

// Makes the case at path: the FIFO or node itself, or a link at path to one made beside it
// (path + ".target"). Returns "" when made, else why not (a device node needs root).
std::string MakeSpecialFile(SpecialFileKind kind, const std::string& path);

// True when path still is (or still links to) the FIFO or device node that MakeSpecialFile
// made; for the link cases the link itself must still be a link.
bool IsStillSpecialFile(SpecialFileKind kind, const std::string& path);

}  // namespace vtrtest

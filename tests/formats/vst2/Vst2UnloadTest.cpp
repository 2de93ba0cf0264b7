// The VST2 module loaded, run and unloaded again and again, as a host that scans and closes
// plug-ins does: once the last instance is closed and the library is closed, no thread the
// module started may still run (its code is gone with the library) and the library must really
// leave the process.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/formats/vst2/Vst2ModuleHost.h"

namespace fs = std::filesystem;
using namespace vst2;
using namespace vst2test;

namespace {

int ThreadsOfThisProcess()
{
  int n = 0;
  if (DIR* d = opendir("/proc/self/task"))
  {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.')
        ++n;
    closedir(d);
  }
  return n;
}

intptr_t Call(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0)
{
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

// One instance through a host's whole life of it: open, prepare, a second of audio, its state
// saved and given back, closed. threadsWhileOpen: the process's threads before the close.
void RunOneInstance(EntryProc entry, int& threadsWhileOpen)
{
  AEffect* e = entry(&TestHostCallback);
  ASSERT_NE(e, nullptr);
  Call(e, effOpen);
  Call(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  Call(e, effSetBlockSize, 0, 512);
  Call(e, effMainsChanged, 0, 1);
  const int n = e->numInputs;
  std::vector<std::vector<float>> in(static_cast<size_t>(n), std::vector<float>(512));
  std::vector<std::vector<float>> out(static_cast<size_t>(n), std::vector<float>(512));
  std::vector<float*> ip, op;
  for (int c = 0; c < n; ++c)
  {
    ip.push_back(in[static_cast<size_t>(c)].data());
    op.push_back(out[static_cast<size_t>(c)].data());
  }
  for (int block = 0; block < 94; ++block)
  {
    for (int i = 0; i < 512; ++i)
      in[0][static_cast<size_t>(i)] = in[1][static_cast<size_t>(i)] =
          static_cast<float>(0.5 * std::sin(2.0 * M_PI * 1000.0 * (block * 512 + i) / 48000.0));
    e->processReplacing(e, ip.data(), op.data(), 512);
  }
  void* data = nullptr;
  const intptr_t size = Call(e, effGetChunk, 0, 0, &data);
  ASSERT_GT(size, 0);
  const std::vector<uint8_t> bank(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
  Call(e, effSetChunk, 0, size, const_cast<uint8_t*>(bank.data()));
  threadsWhileOpen = ThreadsOfThisProcess();
  Call(e, effMainsChanged, 0, 0);
  Call(e, effClose);
}

}  // namespace

TEST(Vst2Unload, NoThreadOfTheModuleOutlivesItsUnloading)
{
  // A private copy of the module: its own handle, so closing it really unloads it (the other
  // tests of this program keep the built module loaded).
  // The built module stays loaded as well, and with it the system libraries both copies
  // need: those keep their own start-up allocations, and only the module's code comes and goes.
  ASSERT_NE(Module(), nullptr) << dlerror();
  const fs::path copy = fs::path(std::getenv("HOME")) / "unload-test.so";
  fs::copy_file(ModulePath(), copy, fs::copy_options::overwrite_existing);
  HostState host;
  CurrentHost() = &host;
  const int before = ThreadsOfThisProcess();
  for (int cycle = 0; cycle < 4; ++cycle)
  {
    void* module = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<EntryProc>(dlsym(module, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    int whileOpen = 0;
    RunOneInstance(entry, whileOpen);
    // The probe sees the module's threads: an open instance runs its recalculation worker.
    EXPECT_GT(whileOpen, before);
    RunOneInstance(entry, whileOpen);  // a second instance after the first one's close
    EXPECT_EQ(ThreadsOfThisProcess(), before) << "cycle " << cycle << ": a thread of a closed instance still runs";
    ASSERT_EQ(dlclose(module), 0) << dlerror();
    EXPECT_EQ(dlopen(copy.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "cycle " << cycle << ": the module stays in the process after its last close";
    EXPECT_EQ(ThreadsOfThisProcess(), before) << "cycle " << cycle;
  }
  CurrentHost() = nullptr;
  fs::remove(copy);
}

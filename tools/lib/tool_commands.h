#pragma once
// The subcommands of varo-tool. Each takes the arguments after its name and returns the exit
// status: 0 done, 1 failed, 2 bad usage.
namespace vtool {
int RunConfigCommand(int argc, char** argv);
int RunArchiveCommand(int argc, char** argv);
int RunUnpackCommand(int argc, char** argv);
int RunListCommand(int argc, char** argv);
}  // namespace vtool

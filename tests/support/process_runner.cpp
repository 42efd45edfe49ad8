#include "tests/support/process_runner.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <thread>

#include "platform/child_process.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A Windows console runtime writes "\n" as "\r\n"; the tests compare what the program meant.
std::string WithoutCarriageReturnsBeforeNewLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

ProcessResult RunProcess(const ProcessRun& run) {
    // The input and the output go through files: no pipe to fill up and block either side.
    const fs::path scratch =
        fs::temp_directory_path() /
        ("tam-run-" + std::to_string(std::random_device{}()) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(scratch);
    std::ofstream(scratch / "in", std::ios::binary) << run.input;

    platform::ChildSpec spec;
    spec.program = run.program;
    spec.args = run.args;
    spec.workDir = run.workDir;
    spec.env = run.env;
    spec.input = scratch / "in";
    spec.output = scratch / "out";
    if (run.errorsApart) {
        spec.errors = scratch / "err";
    }
    ProcessResult result;
    std::string error;
    // A loaded wine server now and then fails a CreateProcess that works a moment later: a start
    // is tried a few times, and a start that never works says why in `errors`.
    std::unique_ptr<platform::Child> child;
    for (int attempt = 0; attempt < 3 && !child; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        child = platform::StartChild(spec, error);
    }
    if (child) {
        const int status = child->Wait();
        result.status = status == platform::kChildKilled ? -1 : status;
    }
    result.output = WithoutCarriageReturnsBeforeNewLines(ReadAll(scratch / "out"));
    result.errors = WithoutCarriageReturnsBeforeNewLines(ReadAll(scratch / "err"));
    if (!child) {
        result.errors += error + "\n";
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return result;
}

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

}  // namespace testsupport

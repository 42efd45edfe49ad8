#pragma once
// What the operator sees of a line run: while it runs one line per port redrawn in place and a
// total line on a terminal, one plain line per state change otherwise; at the end one verdict
// line per port and the totals; and the same per drive as JSON.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tamline/line_run.h"

namespace tamline {

// "port07", or "-" for a drive on no port.
std::string PortLabelOf(const LineDrive& d);

class LineReport {
  public:
    LineReport(LineIo& io, const std::vector<DriveRun>& runs, const LineOptions& options)
        : io_(io), runs_(runs), options_(options) {}
    // A drive started or ended: a plain line when the output is not a terminal.
    void Changed(const DriveRun& run);
    // The board, redrawn in place on a terminal.
    void Show(std::uint32_t elapsedMs);
    // Leaves the board as it was last drawn.
    void Finish();

  private:
    std::string PortLine(const DriveRun& run, std::uint32_t nowMs) const;
    std::string TotalLine(std::uint32_t elapsedMs) const;

    LineIo& io_;
    const std::vector<DriveRun>& runs_;
    const LineOptions& options_;
    std::size_t drawn_ = 0;  // lines of the last board
};

// The verdict line of every port, the drives that arrived, and "N passed, M failed, K skipped".
void WriteVerdicts(std::ostream& out, const std::vector<DriveRun>& runs,
                   const std::vector<std::string>& arrived);

// False when the file cannot be written.
bool WriteJson(const std::filesystem::path& file, const std::vector<DriveRun>& runs,
               const std::vector<std::string>& arrived, const std::vector<std::string>& words);

}  // namespace tamline

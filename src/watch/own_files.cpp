/*
 * Finds where the watcher's own output files coincide with the board's files or with one another.
 * startingClashes gathers both kinds: it compares the own files in pairs, then builds the board's
 * list from the configuration and passes it to clashesWith. Paths are compared as places given by
 * the shared FileIdentifier, so two spellings of one file can still match. The results are texts
 * for the caller to act on; nothing here stops a write.
 */
#include "watch/own_files.h"

#include "base/run_error.h"
#include "config/configuration_file.h"
#include "display/display_layout.h"
#include "nodes/board.h"
#include "watch/rebuild.h"

namespace nodalyx {

std::vector<BoardFile> boardFilesOf(const Configuration& configuration,
                                    const std::string& configPath, int nodes) {
    // The files read come in the order boardSourceFiles gives them.
    std::vector<std::string> read = boardSourceFiles(configuration, configPath, nodes);
    // The fixed indexes rely on boardSourceFiles giving the configuration, the who's-online file
    // and the user file first, then one DOOR.SYS a node: node 1's is read[3], node 2's read[4].
    std::vector<BoardFile> files = {{read[0], "the configuration file"},
                                    {read[1], "the who's-online file"},
                                    {read[2], "the user file"}};
    for (int n = 1; n <= nodes; ++n) {
        std::string node = "node " + std::to_string(n) + "'s ";
        files.push_back({read[static_cast<std::size_t>(n) + 2], node + "DOOR.SYS"});
        std::string display =
            configuration.settings.DISPPATH + "\\sfnod" + nodeText(static_cast<float>(n));
        // The display files are added here because a rebuild writes them, so they are not among
        // the files read.
        files.push_back({display + ".bbs", node + "display file"});
        files.push_back({display + ".clr", node + "colour display file"});
    }
    return files;
}

OwnFiles::OwnFiles(const WatchOptions& options, FileIdentifier& identifier)
    : identifier_(identifier) {
    // The paths are copied into files_, so the options may go once the constructor returns, while
    // the identifier must outlive this object. An option with an empty path counts as not given.
    const std::pair<const char*, const std::string*> given[] = {
        {"--json", &options.jsonPath}, {"--html", &options.htmlPath}, {"--log", &options.logPath}};
    for (const auto& [option, path] : given) {
        if (!path->empty()) files_.push_back({option, *path});
    }
}

std::vector<OwnFileClash> OwnFiles::clashesWith(FileSystem& fs,
                                                std::span<const BoardFile> board) const {
    std::vector<HostPlace> own;
    // own and clashing run parallel to files_: index i means the same own file in all three.
    for (const OwnFile& file : files_)
        own.push_back(identifier_.placeOf(file.path));
    std::vector<OwnFileClash> clashes;
    std::vector<bool> clashing(files_.size(), false);
    for (const BoardFile& boardFile : board) {
        // An own file is reported once at most, so with as many clashes as own files no later
        // board file can add another.
        if (clashes.size() == files_.size()) break;
        std::string host;
        try {
            host = fs.hostPathOf(boardFile.path);
        } catch (const RunError&) {
            // A path that cannot be turned into a host path is skipped alone, and the remaining
            // board files are still compared.
            continue;
        }
        HostPlace place = identifier_.placeOf(host);
        for (std::size_t i = 0; i < files_.size(); ++i) {
            if (clashing[i] || !samePlace(own[i], place)) continue;
            clashing[i] = true;
            clashes.push_back({files_[i].option, files_[i].option + " " + files_[i].path + " is " +
                                                     boardFile.role + " " + boardFile.path + " (" +
                                                     host + ")"});
        }
    }
    return clashes;
}

std::vector<OwnFileClash> OwnFiles::clashesAmongThemselves() const {
    std::vector<OwnFileClash> clashes;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        // Starting at i + 1 takes each pair once, under the later option. Three equal paths give
        // three entries, one for --html and two for --log, so an option can appear twice.
        for (std::size_t j = i + 1; j < files_.size(); ++j) {
            const OwnFile& a = files_[i];
            const OwnFile& b = files_[j];
            // Two paths through a folder not there are one file when they are one text.
            if (a.path != b.path &&
                !samePlace(identifier_.placeOf(a.path), identifier_.placeOf(b.path)))
                continue;
            clashes.push_back({b.option, a.option + " " + a.path + " and " + b.option + " " +
                                             b.path + " are one file"});
        }
    }
    return clashes;
}

std::vector<OwnFileClash> startingClashes(const WatchOptions& options, FileSystem& fs,
                                          FileIdentifier& identifier) {
    OwnFiles own(options, identifier);
    if (own.empty()) return {};
    std::vector<OwnFileClash> clashes = own.clashesAmongThemselves();
    // This one-entry list stands unless the configuration is read and boardFilesOf returns, as
    // board is assigned only then.
    std::vector<BoardFile> board = {{options.configPath, "the configuration file"}};
    try {
        Configuration configuration = readConfiguration(fs, options.configPath);
        int nodes = 0;
        // The inner try keeps a refused node count from discarding the configuration: nodes stays
        // 0, and the three files shared by the nodes are still compared.
        try {
            checkNodeCount(configuration.settings);
            nodes = nodesToRebuild(configuration.settings);
        } catch (const RunError&) {
            // A node count no run takes: the watcher logs it and rebuilds no node.
        }
        board = boardFilesOf(configuration, options.configPath, nodes);
    } catch (const RunError&) {
        // A configuration that cannot be read ends the watcher, which says why.
    }
    std::vector<OwnFileClash> withBoard = own.clashesWith(fs, board);
    clashes.insert(clashes.end(), withBoard.begin(), withBoard.end());
    return clashes;
}

}  // namespace nodalyx

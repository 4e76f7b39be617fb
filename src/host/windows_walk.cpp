#include "host/windows_walk.h"

#include <algorithm>

#include "base/run_error.h"
#include "host/windows_links.h"

namespace nodalyx {

namespace {

constexpr int mostLinks = 63;  // more links than this on one path are taken for a loop

/// A folder held on the way, and its path as walked.
struct Step {
    HandleId folder;
    std::wstring host;
};
/// The folders from a start down to the one the walk is in: a link's ".." goes up it.
using Chain = std::vector<Step>;

std::wstring joined(std::wstring_view folder, std::wstring_view name) {
    std::wstring host(folder);
    if (!host.empty() && !host.ends_with(L'\\')) host += L'\\';
    host += name;
    return host;
}

/// Where one name led.
struct Reached {
    Chain chain;  ///< down to the folder that holds the object
    std::wstring name;
    std::wstring host;
    HandleId object = 0;
    HandleFacts facts;
};

/// One walk: what it is for, and every handle it opened, held until the walk's result is let go.
class Walk {
public:
    Walk(PathHandles& sys, std::string_view written, std::string_view what)
        : sys_(sys), written_(written), what_(what) {}

    std::vector<HeldHandle> held;

    Chain startAt(const std::wstring& start) {
        std::uint32_t error = 0;
        HandleId id = sys_.openStart(start, OpenFor::passing, error);
        if (id == 0) sys_.fail(error, what_, written_);
        return {{hold(id), start}};
    }

    /// The chain of folders `name` in the chain's last folder leads to.
    Chain enter(Chain chain, const std::wstring& name, int links) {
        Reached reached = reach(std::move(chain), name, OpenFor::passing, links);
        if (reached.object == 0 || !reached.facts.folder) sys_.failMissingFolder(what_, written_);
        reached.chain.push_back({reached.object, reached.host});
        return std::move(reached.chain);
    }

    /// `name` in the chain's last folder, opened for `purpose`, trusted links followed.
    Reached reach(Chain chain, const std::wstring& name, OpenFor purpose, int links) {
        Reached reached;
        reached.name = name;
        reached.host = joined(chain.back().host, name);
        const HandleId folder = chain.back().folder;
        std::uint32_t error = 0;
        HandleId id = sys_.openIn(folder, name, purpose, true, error);
        if (id == 0) {
            if (!sys_.isMissing(error)) sys_.fail(error, what_, written_);
            reached.chain = std::move(chain);
            return reached;
        }
        HandleFacts facts = factsOf(hold(id));
        if (facts.link) return follow(std::move(chain), id, reached.host, purpose, links);
        if (facts.otherReparse) {
            // Opened again for what it stands for, and checked to be the same file.
            HandleId again = sys_.openIn(folder, name, purpose, false, error);
            if (again == 0) sys_.fail(error, what_, written_);
            HandleFacts now = factsOf(hold(again));
            if (now.link || !now.sameFile(facts)) {
                refuse(errc::permissionDenied, "another file took the place of " +
                                                   sys_.shown(reached.host) +
                                                   " while it was opened");
            }
            id = again;
            facts = now;
        }
        reached.chain = std::move(chain);
        reached.object = id;
        reached.facts = facts;
        return reached;
    }

    /// Where the link `link`, met as `host` in the chain's last folder, leads: its target
    /// walked from the start it names, from the start of the chain or from the folder that
    /// holds it, and the link judged by the handle of what it finally leads to.
    Reached follow(Chain chain, HandleId link, const std::wstring& host, OpenFor purpose,
                   int links) {
        if (links >= mostLinks) {
            refuse(errc::pathFileAccessError,
                   sys_.shown(host) + " leads through more than 63 links: a loop");
        }
        const LinkTarget target = linkTargetOf(sys_.reparseDataOf(link));
        if (target.kind == LinkTarget::Kind::unknown) {
            refuse(errc::permissionDenied,
                   sys_.shown(host) + " is a link of a kind that is not followed");
        }
        const OwnerSid owner = sys_.ownerOf(link);
        Chain from;
        if (target.kind == LinkTarget::Kind::absolute) {
            from = startAt(target.parts.start);
        } else if (target.kind == LinkTarget::Kind::fromRoot) {
            from.push_back(chain.front());
        } else {
            from = std::move(chain);
        }
        // "." and ".." go by the text, as the system takes a link's target: ".." is the folder
        // the walk came through, never above the start.
        std::vector<std::wstring> names;
        for (const std::wstring& name : target.parts.names) {
            if (name == L".") continue;
            if (name != L"..") {
                names.push_back(name);
            } else if (!names.empty()) {
                names.pop_back();
            } else if (from.size() > 1) {
                from.pop_back();
            }
        }
        Reached reached;
        if (names.empty()) {
            reached = itself(std::move(from));
        } else {
            for (std::size_t i = 0; i + 1 < names.size(); ++i)
                from = enter(std::move(from), names[i], links + 1);
            reached = reach(std::move(from), names.back(), purpose, links + 1);
        }
        if (!trusted(owner, reached)) {
            refuse(errc::permissionDenied,
                   sys_.shown(host) + " is a link to " + sys_.shown(target.text) +
                       " owned by neither this user, an administrator nor the owner of what it "
                       "points to");
        }
        return reached;
    }

    /// The chain's last folder as the object reached.
    Reached itself(Chain chain) {
        Reached reached;
        reached.object = chain.back().folder;
        reached.host = chain.back().host;
        reached.facts = factsOf(reached.object);
        chain.pop_back();
        reached.chain = std::move(chain);
        return reached;
    }

private:
    HandleId hold(HandleId id) {
        held.emplace_back(sys_, id);
        return id;
    }

    HandleFacts factsOf(HandleId id) {
        HandleFacts facts;
        if (std::uint32_t error = sys_.factsOf(id, facts)) sys_.fail(error, what_, written_);
        return facts;
    }

    bool trusted(const OwnerSid& owner, const Reached& reached) {
        if (owner.empty()) return false;
        if (sys_.trustedOwner(owner)) return true;
        return reached.object != 0 && sys_.ownerOf(reached.object) == owner;
    }

    [[noreturn]] void refuse(int code, const std::string& reason) {
        throw RunError(code, std::string(what_) + " " + std::string(written_) + ": " + reason);
    }

    PathHandles& sys_;
    std::string_view written_;
    std::string_view what_;
};

}  // namespace

HandleId Walked::takeObject() {
    auto found = std::find_if(held.begin(), held.end(),
                              [&](const HeldHandle& h) { return h.get() == object; });
    if (found == held.end()) return 0;
    HandleId id = found->release();
    held.erase(found);
    object = 0;
    return id;
}

Walked WindowsWalk::walk(std::string_view path, OpenFor purpose, std::string_view what) {
    std::uint32_t error = 0;
    const std::wstring full = sys_.fullPathOf(path, error);
    if (full.empty()) sys_.fail(error, what, path);
    const WindowsPathParts parts = splitWindowsPath(full);
    Walk walk(sys_, path, what);
    Chain chain = walk.startAt(parts.start);
    Reached reached;
    if (parts.names.empty()) {
        reached = walk.itself(std::move(chain));
    } else {
        for (std::size_t i = 0; i + 1 < parts.names.size(); ++i)
            chain = walk.enter(std::move(chain), parts.names[i], 0);
        reached = walk.reach(std::move(chain), parts.names.back(), purpose, 0);
    }
    // A separator after the last name says it is a folder.
    if (parts.endsInSeparator && (reached.object == 0 || !reached.facts.folder)) {
        sys_.failMissingFolder(what, path);
    }
    Walked walked;
    walked.held = std::move(walk.held);
    walked.folder = reached.chain.empty() ? 0 : reached.chain.back().folder;
    walked.name = std::move(reached.name);
    walked.host = std::move(reached.host);
    walked.object = reached.object;
    walked.facts = reached.facts;
    return walked;
}

}  // namespace nodalyx

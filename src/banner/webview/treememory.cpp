#include "treememory.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace zelvano::webview {

namespace {

std::string processPath(const std::string& proc, pid_t pid) {
    return proc + '/' + std::to_string(pid);
}

// The names in a folder, "." and ".." left out; nothing where the folder cannot be read.
std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

bool isProcessNumber(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool kernelListsChildren(const std::string& proc, pid_t root) {
    const std::string mainThread = processPath(proc, root) + "/task/" + std::to_string(root);
    return access((mainThread + "/children").c_str(), F_OK) == 0;
}

// A process lists its children under the thread that started each of them.
std::vector<pid_t> listedChildren(const std::string& proc, pid_t parent) {
    std::vector<pid_t> children;
    const std::string tasks = processPath(proc, parent) + "/task";
    for (const std::string& task : entriesOf(tasks)) {
        std::ifstream listed(tasks + '/' + task + "/children");
        pid_t child = 0;
        while (listed >> child)
            children.push_back(child);
    }
    return children;
}

// The parent of a process from its stat line, "pid (name) state parent ...". The name may hold
// spaces and parentheses itself, so the fields are counted from its last closing parenthesis.
bool readParent(const std::string& statFile, pid_t& parent) {
    std::ifstream stat(statFile);
    std::string line;
    if (!std::getline(stat, line))
        return false;
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return false;
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string state;
    return static_cast<bool>(fields >> state >> parent);
}

// Every process's children, from each process's own stat file.
std::multimap<pid_t, pid_t> childrenByParent(const std::string& proc) {
    std::multimap<pid_t, pid_t> children;
    for (const std::string& name : entriesOf(proc)) {
        pid_t parent = 0;
        if (isProcessNumber(name) && readParent(proc + '/' + name + "/stat", parent))
            children.emplace(parent, static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10)));
    }
    return children;
}

std::vector<pid_t> childrenIn(const std::multimap<pid_t, pid_t>& childrenByParent, pid_t parent) {
    std::vector<pid_t> children;
    const auto [first, last] = childrenByParent.equal_range(parent);
    for (auto child = first; child != last; ++child)
        children.push_back(child->second);
    return children;
}

// Adds what is not in the tree yet, so that a pid taken over by a new process while the tree is
// read cannot make it go round.
void addNew(const std::vector<pid_t>& found, std::vector<pid_t>& tree) {
    for (const pid_t pid : found)
        if (std::find(tree.begin(), tree.end(), pid) == tree.end())
            tree.push_back(pid);
}

std::int64_t residentBytes(const std::string& proc, pid_t pid) {
    std::ifstream statm(processPath(proc, pid) + "/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    if (!(statm >> size >> resident))
        return 0;
    return resident * sysconf(_SC_PAGESIZE);
}

} // namespace

std::vector<pid_t> processTree(pid_t root, const std::string& proc) {
    const bool listed = kernelListsChildren(proc, root);
    const std::multimap<pid_t, pid_t> byParent =
        listed ? std::multimap<pid_t, pid_t>{} : childrenByParent(proc);
    std::vector<pid_t> tree{root};
    for (std::size_t next = 0; next < tree.size(); ++next)
        addNew(listed ? listedChildren(proc, tree[next]) : childrenIn(byParent, tree[next]), tree);
    return tree;
}

std::int64_t residentBytesOfTree(pid_t root, const std::string& proc) {
    std::int64_t total = 0;
    for (const pid_t pid : processTree(root, proc))
        total += residentBytes(proc, pid);
    return total;
}

} // namespace zelvano::webview

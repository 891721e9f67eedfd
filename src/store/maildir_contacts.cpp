// The contacts folders of a Maildir++ store: a dot-folder holding vCard files instead of cur/ new/ tmp/.
#include "store/maildir_store.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace orv::store {

std::vector<std::string> MaildirStore::contactCards(const std::string &folder) {
    const std::string dir = folderPath(folder);
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        throw MailStoreError("The folder " + folder + " cannot be read: " + std::strerror(errno));
    std::vector<std::string> names;
    while (dirent *e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n[0] != '.' && n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".vcf") == 0)
            names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    std::vector<std::string> cards;
    for (const std::string &n : names) {
        std::ifstream in(dir + n, std::ios::binary);
        if (!in)
            continue; // removed meanwhile by the program that keeps the contacts
        std::ostringstream text;
        text << in.rdbuf();
        cards.push_back(text.str());
    }
    return cards;
}

} // namespace orv::store

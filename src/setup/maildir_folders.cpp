// The Maildir folders in their usual places: ~/Maildir and each folder of ~/.local/share/mail/.
#include "setup/account_readers.h"
#include "setup/config_text.h"

#include <algorithm>
#include <dirent.h>

namespace orv::setup {

void findMaildirs(const UserFolders &folders, Discovery &found) {
    addMaildir(folders.home + "Maildir", found);
    const std::string mail = folders.dataHome + "mail/";
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(mail.c_str())) {
        while (const dirent *e = ::readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names)
        addMaildir(mail + name, found);
}

} // namespace orv::setup

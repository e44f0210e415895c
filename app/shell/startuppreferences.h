#pragma once

class UserDefaults;

// The preference repairs of every start, before anything reads them: the installation's
// anonymous identifier, made once; the managed and the store font folders, normalised or given
// their defaults; and the server-font quit switches, which take the value of their older
// counterparts when they have none.
void prepareStartupPreferences(UserDefaults &defaults);

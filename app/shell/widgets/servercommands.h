#pragma once

class MainWindowFrame;
class SourcesController;

// The Server menu's connect, log-in, log-out and change-password commands, the server items
// the sessions show in the source list, and the keyring behind the saved server logins.
void installServerCommands(MainWindowFrame &frame, SourcesController &sources);
// Shows the remembered servers in the source list and starts looking for servers on the network.
void startServers();
// The account consoles' unsaved edits asked about before the quit; false when one is kept.
bool serverEditsMayBeLeft();
// Logs out of every logged-in server and closes the server windows (at quit).
void endServerSessions();

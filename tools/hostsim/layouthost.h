#pragma once

// typarium-hostsim --host indesign: the page-layout host, opening IDML packages.
int runLayoutHost(int argc, char **argv);

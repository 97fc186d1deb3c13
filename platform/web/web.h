// Shared by the web platform's units.
#pragma once
#include <cstdint>

// The pacer slept: the next present belongs to a paced frame and need not yield by itself.
void web_paced_sleep();

// The page's runs (webrun.cpp). Reads the run the page's address gives; false when it cannot be
// played (the page is told why, and the show is to stop before it starts).
bool web_run_start();
bool web_run_refused();
// The seed the show starts from: the given run's, else the clock's; kept.
long web_run_seed();
// The sound device's block in samples (0: none): the given run's, else `own`; kept.
int32_t web_run_block(int32_t own);
// Counts a present, as the recorder counts them for its key script.
void web_run_present();
// The key for this poll (its character in the low byte, its key code above; 0: none): a given key
// whose present has come, else the viewer's; kept.
int web_run_poll();

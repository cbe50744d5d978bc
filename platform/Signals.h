// The game's answer to the signals that ask a program to end.
#pragma once

// From here on, SIGTERM (a logout, kill), SIGINT (Ctrl+C in a terminal) and SIGHUP (a closed
// terminal) end the game as its close box does: the event loop ends and the program exits with
// code 0. A signal that came while they were blocked, as a starter may leave them, is handled
// once the event loop runs. Called once the application object stands.
void QuitOnTermination();

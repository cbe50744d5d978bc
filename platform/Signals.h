// The game's answer to the signals that ask a program to end.
#pragma once

// SIGTERM (a logout, kill), SIGINT (Ctrl+C in a terminal) and SIGHUP (a closed terminal) are held
// from the first moment of the program until QuitOnTermination takes them, so that one that comes
// during start-up ends the game as one that comes later does, rather than killing it. Every
// thread started from here on inherits them held. Called before the application object.
void HoldEndingSignals();

// From here on, those signals end the game as its close box does: the event loop ends and the
// program exits with code 0; one that the starter set to be ignored (nohup, a shell's background
// job) stays ignored. A signal that came while they were held, by the program itself or by its
// starter, is handled once the event loop runs. Called once the application object stands.
void QuitOnTermination();

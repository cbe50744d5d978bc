// The game's answer to the signals that ask a program to end.
#pragma once

// SIGTERM (a logout, kill), SIGINT (Ctrl+C in a terminal) and SIGHUP (a closed terminal) end the
// game with exit code 0 from here on, at once while it starts, whatever step of its start-up
// waits (a session bus that never answers, a display that stalls); one that the starter set to
// be ignored (nohup, a shell's background job) stays ignored, and one that the starter holds
// blocked is taken once the event loop runs. Called before the application object, before
// anything can wait.
void CatchEndingSignals();

// From here on, those signals end the game as its close box does: the event loop ends and the
// program exits with code 0; should the loop not end within a second (a handler that waits), the
// program ends with code 0 all the same. Called once the application object stands.
void QuitOnTermination();

// The event loop has ended: the end that a signal started is the loop's own from here on.
void EventLoopDone();

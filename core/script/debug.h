// The engine's side of the message box and the script debugger.
#pragma once

class QBExecPoint;

// Shows the exec point's value in the message box. Without a user interface it goes
// to standard output (a number as its text), with a line feed added unless it is
// empty or already ends with one. False when the value could not be written.
bool debug_put_message_box(QBExecPoint& ep);

// The operator panel's timer callback and mode switch.
#pragma once

// Each timer tick applies the whole operator panel to the port.
int Read(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
// Keeps the panel's dimming and data range in step with the mode switch.
int ChangeMode(int panel, int control, int event, void* callbackData, int eventData1,
               int eventData2);

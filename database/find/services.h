// Host services 766 (find navigation), 588 and 1012 to 1015 (the Modify
// commands) for add-ins.
#pragma once

void FindServicesInstall();

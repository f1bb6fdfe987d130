/*
 * Words a failed request by its status: four local failures get their own phrase, and any other
 * status reads as a refusal with both numbers in hex.
 */
#include "cli_status.h"

#include "Korvel_Common.h"
#include "Korvel_DataProcess.h"

std::string DescribeCommandFailure(uint16_t word, uint16_t status) {
    switch (status) {
    case RADAR_STATUS_ACK_TIMEOUT: return StringFormat("no answer to 0x%04x", word);
    case RADAR_STATUS_NOT_OPEN: return StringFormat("the link was lost at 0x%04x", word);
    case RADAR_STATUS_WRITE_FAILED: return StringFormat("0x%04x could not be written to the port", word);
    case RADAR_STATUS_BAD_ACK: return StringFormat("malformed acknowledgement of 0x%04x", word);
    default: return StringFormat("refused 0x%04x with status 0x%04x", word, status);
    }
}

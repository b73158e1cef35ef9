#pragma once

// The numbers of the Vod Odavovi message types that code acts on; each is
// the type's row in NET_PACKET_TYPES (foundation/Definitions.h), whose
// names travel in the frames.
#include <cstdint>

enum TNetMessageType : std::uint16_t {
  MT_SERVER_ACK = 2,
  MT_SERVER_NACK = 3,
  MT_SERVER_GET_SLAVE_LIST = 4,
  MT_SERVER_SLAVE_LIST = 5,
  MT_SERVER_SLAVE_UPDATE = 6,
  MT_SERVER_SLAVE_CLOSE = 7,
  MT_SERVER_SLAVE_CREATE = 8,
  MT_GET_SERVER_LIST = 9,
  MT_SERVER_LIST = 10,
  MT_SERVER_GET_SERVER_INFO = 11,
  MT_SERVER_SERVER_INFO = 12,
  MT_PING = 13,
  MT_AUTH_REQUEST = 14,
  MT_AUTH_RESPONSE = 15,
  MT_AUTH_GRANTED = 16,
  MT_AUTH_DENIED = 17,
  MT_FIRST_SERIAL = 20,
  MT_LAST_SERIAL = 41,
  MT_SLAVE_REMOTE_GET = 44,
  MT_SLAVE_REMOTE_SET = 46
};

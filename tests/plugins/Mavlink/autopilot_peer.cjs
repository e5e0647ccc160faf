// A MAVLink autopilot on loopback UDP for the plug-in tests, written with node-mavlink.
// usage: node autopilot_peer.cjs MODULE OWN_PORT PLUGIN_PORT SECONDS
// Sends its heartbeat and telemetry every 100 ms to the plug-in; when a MISSION_COUNT comes it asks
// for the items one by one (MISSION_REQUEST_INT), then acknowledges the mission (MISSION_ACK 0).
// Prints a JSON report of what it received and exits when the mission is done or time is up.
const m = require(process.argv[2]);
const dgram = require('dgram');
const { PassThrough } = require('stream');
const ownPort = Number(process.argv[3]);
const pluginPort = Number(process.argv[4]);
const seconds = Number(process.argv[5]);
const c = m.common, minimal = m.minimal;
const registry = { ...minimal.REGISTRY, ...c.REGISTRY };
const v2 = new m.MavLinkProtocolV2(1, 1);
const socket = dgram.createSocket('udp4');
let seq = 0;
const report = { heartbeats: [], count: null, items: [], acked: false };
function send(msg) {
  socket.send(v2.serialize(msg, seq++ & 255), pluginPort, '127.0.0.1');
}
function telemetry() {
  const hb = new minimal.Heartbeat();
  hb.type = 11; hb.autopilot = 3; hb.baseMode = 0x81; hb.customMode = 0; hb.systemStatus = 4; hb.mavlinkVersion = 3;
  send(hb);
  const gps = new c.GpsRawInt();
  gps.timeUsec = 0n; gps.fixType = 6; gps.lat = 521234567; gps.lon = 43456789; gps.alt = 12500;
  gps.eph = 80; gps.epv = 65535; gps.vel = 0; gps.cog = 0; gps.satellitesVisible = 14; gps.altEllipsoid = 55750;
  send(gps);
  const att = new c.Attitude();
  att.timeBootMs = 0; att.roll = 0.1; att.pitch = -0.05; att.yaw = -0.5; att.rollspeed = 0; att.pitchspeed = 0; att.yawspeed = 0;
  send(att);
  const q = new c.AttitudeQuaternion();
  q.timeBootMs = 0; q.q1 = 1; q.q2 = 0; q.q3 = 0; q.q4 = 0; q.rollspeed = 0; q.pitchspeed = 0; q.yawspeed = 0;
  send(q);
  const gpi = new c.GlobalPositionInt();
  gpi.timeBootMs = 0; gpi.lat = 521234000; gpi.lon = 43456000; gpi.alt = 12000; gpi.relativeAlt = 0;
  gpi.vx = 0; gpi.vy = 0; gpi.vz = 0; gpi.hdg = 0;
  send(gpi);
}
function request(s) {
  const r = new c.MissionRequestInt();
  r.targetSystem = 255; r.targetComponent = 190; r.seq = s; r.missionType = 0;
  send(r);
}
function finish() {
  process.stdout.write(JSON.stringify(report));
  socket.close();
  process.exit(0);
}
const input = new PassThrough();
const parser = input.pipe(new m.MavLinkPacketSplitter()).pipe(new m.MavLinkPacketParser());
parser.on('data', (packet) => {
  const clazz = registry[packet.header.msgid];
  if (!clazz) return;
  const data = packet.protocol.data(packet.payload, clazz);
  const h = packet.header;
  if (h.msgid === 0) {
    report.heartbeats.push({ sysid: h.sysid, compid: h.compid, magic: h.magic, type: data.type, autopilot: data.autopilot,
                             baseMode: data.baseMode, systemStatus: data.systemStatus, version: data.mavlinkVersion });
  } else if (h.msgid === 44) {
    report.count = data.count;
    report.items = [];
    request(0);
  } else if (h.msgid === 73) {
    report.items.push({ seq: data.seq, x: data.x, y: data.y, z: data.z, command: data.command, frame: data.frame,
                        autocontinue: data.autocontinue, targetSystem: data.targetSystem });
    if (data.seq + 1 < report.count) {
      request(data.seq + 1);
    } else {
      const ack = new c.MissionAck();
      ack.targetSystem = 255; ack.targetComponent = 190; ack.type = 0; ack.missionType = 0;
      send(ack);
      report.acked = true;
      setTimeout(finish, 300);
    }
  }
});
socket.on('message', (msg) => input.write(msg));
socket.bind(ownPort, '127.0.0.1', () => {
  process.stdout.write('');
  telemetry();
  setInterval(telemetry, 100);
  setTimeout(finish, seconds * 1000);
});

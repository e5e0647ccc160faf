#!/usr/bin/python3
"""A Modbus RTU slave (pymodbus) for the Modbus reader's tests.

usage: modbus_slave.py serial <device> | tcp <port>

Slave 1 holds the registers 0x0002/0x0003 = 0x0001/0x86A0 (100000 as two registers) and
0x0010 = 0xFFFE (-2 as one register). The serial end is a pseudo-terminal, which carries no
parity bits (and refuses an even-parity setting once the port is open), so it is opened N-8-1
whatever the reader's end says; over TCP the same RTU frames are carried (RTU framer). "ready" is
printed once requests are served.
"""
import asyncio
import logging
import sys

from pymodbus.datastore import ModbusServerContext, ModbusSlaveContext, ModbusSequentialDataBlock
from pymodbus.server import StartAsyncSerialServer, StartAsyncTcpServer
from pymodbus.transaction import ModbusRtuFramer


def context():
    registers = [0] * 32
    registers[0x02] = 0x0001
    registers[0x03] = 0x86A0
    registers[0x10] = 0xFFFE
    slave = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, registers), zero_mode=True)
    return ModbusServerContext(slaves={1: slave}, single=False)


async def main(kind, where):
    if kind == "serial":
        server = await StartAsyncSerialServer(context=context(), framer=ModbusRtuFramer, port=where,
                                              baudrate=19200, bytesize=8, parity="N", stopbits=1,
                                              defer_start=True)
        await server.start()
        task = asyncio.create_task(server.serve_forever())
    else:
        server = await StartAsyncTcpServer(context=context(), framer=ModbusRtuFramer,
                                           address=("127.0.0.1", int(where)), allow_reuse_address=True,
                                           defer_start=True)
        task = asyncio.create_task(server.serve_forever())
        await server.serving
    print("ready", flush=True)
    await task


if __name__ == "__main__":
    logging.basicConfig(level=logging.CRITICAL)
    asyncio.run(main(sys.argv[1], sys.argv[2]))

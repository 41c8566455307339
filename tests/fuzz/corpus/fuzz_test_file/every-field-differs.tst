[Radio Types]
M610=0
M620=1
M690=2
[Transceiver Parameters]
Radio Type=4
Radio Range=10
SA7026 Synthesizer=True
Rx Offset=263
Tx Offset=259
[Front-End DAC Adj]
Low  =354
Mid  =401
High =442
[Mod DAC Adj]
Low  =355
Mid  =330
High =322
[Power DAC Adj]
Low  =421
Mid  =428
High =439
[Rx FC 8 Adj]
Low  =334
Mid  =336
High =339
[Rx FC 5 Adj]
Low  =382
Mid  =385
High =382
[Tx FC 8 Adj]
Low  =335
Mid  =337
High =339
[Tx FC 5 Adj]
Low  =383
Mid  =379
High =381
[Tune Adjusts]
Rx Gain=389
Tx Dev=358
RSSI Cal=263
Power Cal=459
Frequency Warp=260
Rx Gain Vpp=4.2345678
RSSI Threshold=116
[Power Tuning]
Power Point 0=2.2345678
A/D Point 0=314
Power Point 1=2.2345678
A/D Point 1=583
Power Point 2=5.2345678
A/D Point 2=592
Power Point 3=5.2345678
A/D Point 3=595
Power Point 4=5.2345678
A/D Point 4=601
[RSSI Calibration]
RSSI Point 0=273
A/D Point 0=346
RSSI Point 1=280
A/D Point 1=622
RSSI Point 2=292
A/D Point 2=643
RSSI Point 3=299
A/D Point 3=657
RSSI Point 4=321
A/D Point 4=694
RSSI Point 5=333
A/D Point 5=712
[RSSI Temp Comp]
Table ID=9847
RSSI Point 0=15
RSSI Point 1=26
RSSI Point 2=37
RSSI Point 3=43
RSSI Point 4=64
RSSI Point 5=75
Temp Point 0=-24
Temp Point 1=-3
Temp Point 2=269
Temp Point 3=290
Temp Point 4=311
Temp Point 5=332
A/D Point 0=92,95,98,9B,9D,9F
A/D Point 1=358,361,364,367,369,371
A/D Point 2=377,380,383,386,388,390
A/D Point 3=391,395,399,403,405,407
A/D Point 4=423,428,433,438,441,444
A/D Point 5=444,449,454,459,462,465
Delta Point 0=9,8,7,6,6,6
Delta Point 1=9,8,7,6,6,6
Delta Point 2=9,8,7,6,6,6
Delta Point 3=12,10,8,6,6,6
Delta Point 4=15,12,9,6,5,4
Delta Point 5=270,267,264,261,260,259
[RSSI Temp Table]
Row00=17,18,18,18,17,16,16,16,17,18,19,1A,1B,1C,1D,1E
Row01=17,18,18,18,17,16,16,16,17,18,19,1A,1B,1C,1D,1E
Row02=17,18,18,18,17,16,16,16,17,18,19,1A,1B,1C,1D,1E
Row03=17,18,18,18,17,16,16,16,17,18,19,1A,1B,1C,1D,1E
Row04=17,18,18,18,17,16,16,16,17,18,19,1A,1B,1C,1D,1E
Row05=17,18,18,18,17,16,16,16,17,18,19,1A,1B,1C,1D,1E
Row06=17,18,18,18,17,16,16,16,17,18,19,1A,1B,1C,1D,1E
Row07=17,18,18,18,17,16,16,16,17,18,19,1A,1B,1C,1D,1E
Row08=1A,1B,1B,1A,18,16,16,16,17,18,19,1A,1B,1C,1D,1E
Row09=1B,1C,1B,1B,19,16,16,16,16,17,18,19,1A,1B,1C,1D
Row0A=1D,1E,1D,1C,19,16,15,15,15,16,17,18,19,1A,1B,1C
Row0B=1C,1D,1C,1B,19,16,15,15,15,16,17,18,19,1A,1B,1C
Row0C=1C,1D,1C,1B,18,15,14,14,14,15,16,17,18,19,1A,1B
Row0D=1C,1D,1C,1B,18,15,14,14,14,15,16,17,18,19,1A,1B
Row0E=1C,1D,1C,1B,18,15,14,14,14,15,16,17,18,19,1A,1B
Row0F=1C,1D,1C,1B,18,15,14,14,14,15,16,17,18,19,1A,1B
[M610 Range 0]
Low  Rx Frequency=406.012579
Low  Tx Frequency=406.012501
Mid  Rx Frequency=418.012514
Mid  Tx Frequency=418.012527
High Rx Frequency=430.012540
High Tx Frequency=430.012553
[M610 Range 1]
Low  Rx Frequency=380.012566
Low  Tx Frequency=380.012579
Mid  Rx Frequency=391.012501
Mid  Tx Frequency=391.012514
High Rx Frequency=403.012527
High Tx Frequency=403.012540
[M610 Range 2]
Low  Rx Frequency=403.012553
Low  Tx Frequency=403.012566
Mid  Rx Frequency=411.012579
Mid  Tx Frequency=411.012501
High Rx Frequency=419.012514
High Tx Frequency=419.012527
[M610 Range 3]
Low  Rx Frequency=419.012540
Low  Tx Frequency=419.012553
Mid  Rx Frequency=427.012566
Mid  Tx Frequency=427.012579
High Rx Frequency=435.012501
High Tx Frequency=435.012514
[M610 Range 4]
Low  Rx Frequency=435.012527
Low  Tx Frequency=435.012540
Mid  Rx Frequency=443.012553
Mid  Tx Frequency=443.012566
High Rx Frequency=451.012579
High Tx Frequency=451.012501
[M610 Range 5]
Low  Rx Frequency=450.012514
Low  Tx Frequency=450.012527
Mid  Rx Frequency=460.012540
Mid  Tx Frequency=460.012553
High Rx Frequency=470.012566
High Tx Frequency=470.012579
[M610 Range 6]
Low  Rx Frequency=464.012501
Low  Tx Frequency=464.012514
Mid  Rx Frequency=472.012527
Mid  Tx Frequency=472.012540
High Rx Frequency=480.012553
High Tx Frequency=480.012566
[M610 Range 7]
Low  Rx Frequency=480.012579
Low  Tx Frequency=480.012501
Mid  Rx Frequency=488.012514
Mid  Tx Frequency=488.012527
High Rx Frequency=496.012540
High Tx Frequency=496.012553
[M610 Range 8]
Low  Rx Frequency=496.012566
Low  Tx Frequency=496.012579
Mid  Rx Frequency=504.012501
Mid  Tx Frequency=504.012514
High Rx Frequency=512.012527
High Tx Frequency=512.012540
[M610 Range 9]
Low  Rx Frequency=496.012553
Low  Tx Frequency=496.012566
Mid  Rx Frequency=504.012579
Mid  Tx Frequency=504.012501
High Rx Frequency=512.012514
High Tx Frequency=512.012527
[M620 Range 0]
Low  Rx Frequency=132.012540
Low  Tx Frequency=132.012553
Mid  Rx Frequency=141.012566
Mid  Tx Frequency=141.012579
High Rx Frequency=150.012501
High Tx Frequency=150.012514
[M620 Range 1]
Low  Rx Frequency=132.012527
Low  Tx Frequency=132.012540
Mid  Rx Frequency=141.012553
Mid  Tx Frequency=141.012566
High Rx Frequency=150.012579
High Tx Frequency=150.012501
[M620 Range 2]
Low  Rx Frequency=132.012514
Low  Tx Frequency=132.012527
Mid  Rx Frequency=141.012540
Mid  Tx Frequency=141.012553
High Rx Frequency=150.012566
High Tx Frequency=150.012579
[M620 Range 3]
Low  Rx Frequency=132.012501
Low  Tx Frequency=132.012514
Mid  Rx Frequency=141.012527
Mid  Tx Frequency=141.012540
High Rx Frequency=150.012553
High Tx Frequency=150.012566
[M620 Range 4]
Low  Rx Frequency=132.012579
Low  Tx Frequency=132.012501
Mid  Rx Frequency=141.012514
Mid  Tx Frequency=141.012527
High Rx Frequency=150.012540
High Tx Frequency=150.012553
[M620 Range 5]
Low  Rx Frequency=150.012566
Low  Tx Frequency=150.012579
Mid  Rx Frequency=162.012501
Mid  Tx Frequency=162.012514
High Rx Frequency=174.012527
High Tx Frequency=174.012540
[M620 Range 6]
Low  Rx Frequency=150.012553
Low  Tx Frequency=150.012566
Mid  Rx Frequency=162.012579
Mid  Tx Frequency=162.012501
High Rx Frequency=174.012514
High Tx Frequency=174.012527
[M620 Range 7]
Low  Rx Frequency=138.012540
Low  Tx Frequency=138.012553
Mid  Rx Frequency=150.012566
Mid  Tx Frequency=150.012579
High Rx Frequency=163.012501
High Tx Frequency=163.012514
[M620 Range 8]
Low  Rx Frequency=150.012527
Low  Tx Frequency=150.012540
Mid  Rx Frequency=162.012553
Mid  Tx Frequency=162.012566
High Rx Frequency=174.012579
High Tx Frequency=174.012501
[M620 Range 9]
Low  Rx Frequency=215.012514
Low  Tx Frequency=215.012527
Mid  Rx Frequency=230.012540
Mid  Tx Frequency=230.012553
High Rx Frequency=245.012566
High Tx Frequency=245.012579
[M690 Range 0]
Low  Rx Frequency=928.012501
Low  Tx Frequency=928.012514
Mid  Rx Frequency=944.012527
Mid  Tx Frequency=944.012540
High Rx Frequency=960.012553
High Tx Frequency=960.012566
[M690 Range 1]
Low  Rx Frequency=928.012579
Low  Tx Frequency=928.012501
Mid  Rx Frequency=944.012514
Mid  Tx Frequency=944.012527
High Rx Frequency=960.012540
High Tx Frequency=960.012553
[M690 Range 2]
Low  Rx Frequency=928.012566
Low  Tx Frequency=928.012579
Mid  Rx Frequency=944.012501
Mid  Tx Frequency=944.012514
High Rx Frequency=960.012527
High Tx Frequency=960.012540
[M690 Range 3]
Low  Rx Frequency=928.012553
Low  Tx Frequency=928.012566
Mid  Rx Frequency=944.012579
Mid  Tx Frequency=944.012501
High Rx Frequency=960.012514
High Tx Frequency=960.012527
[M690 Range 4]
Low  Rx Frequency=928.012540
Low  Tx Frequency=928.012553
Mid  Rx Frequency=944.012566
Mid  Tx Frequency=944.012579
High Rx Frequency=960.012501
High Tx Frequency=960.012514
[M690 Range 5]
Low  Rx Frequency=928.012527
Low  Tx Frequency=928.012540
Mid  Rx Frequency=944.012553
Mid  Tx Frequency=944.012566
High Rx Frequency=960.012579
High Tx Frequency=960.012501
[M690 Range 6]
Low  Rx Frequency=928.012514
Low  Tx Frequency=928.012527
Mid  Rx Frequency=944.012540
Mid  Tx Frequency=944.012553
High Rx Frequency=960.012566
High Tx Frequency=960.012579
[M690 Range 7]
Low  Rx Frequency=928.012501
Low  Tx Frequency=928.012514
Mid  Rx Frequency=944.012527
Mid  Tx Frequency=944.012540
High Rx Frequency=960.012553
High Tx Frequency=960.012566
[M690 Range 8]
Low  Rx Frequency=928.012579
Low  Tx Frequency=928.012501
Mid  Rx Frequency=944.012514
Mid  Tx Frequency=944.012527
High Rx Frequency=960.012540
High Tx Frequency=960.012553
[M690 Range 9]
Low  Rx Frequency=928.012566
Low  Tx Frequency=928.012579
Mid  Rx Frequency=944.012501
Mid  Tx Frequency=944.012514
High Rx Frequency=960.012527
High Tx Frequency=960.012540

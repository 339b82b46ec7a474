object EmployeeList: TQuickRep
  Left = 0
  Top = 0
  Width = 794
  Height = 1123
  DataSet = Table1
  Options = [FirstPageHeader, LastPageFooter]
  ReportTitle = 'Employee list'
  object Table1: TTable
    TableName = 'EMPLOYEE.DB'
  end
  object PageHeader: TQRBand
    Left = 38
    Top = 38
    Width = 718
    Height = 56
    BandType = rbPageHeader
    object Title: TQRLabel
      Left = 0
      Top = 0
      Width = 300
      Height = 24
      Caption = 'Employee list'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clWindowText
      Font.Height = -19
      Font.Name = 'Arial'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object PageNumber: TQRSysData
      Left = 558
      Top = 4
      Width = 160
      Height = 17
      Alignment = taRightJustify
      Data = qrsPageNumber
      Text = 'Page '
    end
    object HeadEmpNo: TQRLabel
      Left = 0
      Top = 34
      Width = 60
      Height = 17
      Alignment = taRightJustify
      Caption = 'No.'
      Frame.DrawBottom = True
    end
    object HeadLastName: TQRLabel
      Left = 80
      Top = 34
      Width = 200
      Height = 17
      Caption = 'Last name'
      Frame.DrawBottom = True
    end
    object HeadFirstName: TQRLabel
      Left = 300
      Top = 34
      Width = 200
      Height = 17
      Caption = 'First name'
      Frame.DrawBottom = True
    end
    object HeadSalary: TQRLabel
      Left = 560
      Top = 34
      Width = 158
      Height = 17
      Alignment = taRightJustify
      Caption = 'Salary'
      Frame.DrawBottom = True
    end
  end
  object Detail: TQRBand
    Left = 38
    Top = 94
    Width = 718
    Height = 19
    BandType = rbDetail
    object EmpNo: TQRDBText
      Left = 0
      Top = 1
      Width = 60
      Height = 17
      Alignment = taRightJustify
      DataSet = Table1
      DataField = 'EmpNo'
    end
    object LastName: TQRDBText
      Left = 80
      Top = 1
      Width = 200
      Height = 17
      DataSet = Table1
      DataField = 'LastName'
    end
    object FirstName: TQRDBText
      Left = 300
      Top = 1
      Width = 200
      Height = 17
      DataSet = Table1
      DataField = 'FirstName'
    end
    object Salary: TQRDBText
      Left = 560
      Top = 1
      Width = 158
      Height = 17
      Alignment = taRightJustify
      DataSet = Table1
      DataField = 'Salary'
    end
  end
end
